"""Undo and redo as a user meets them: Edit > Remove taken back with Ctrl+Z and done again with Ctrl+Shift+Z, seen
in the window and in an export, a gain taken back and forth to the exact text of its exports, and Quit's question
about unsaved changes."""
import os
import time

from conftest import finish
from test_menu import (PROMPT, bell, choose, export_spear_all, removal_survivor, say,  # noqa: F401
                       select_everything, spear_text, start)
from test_window import GREEN, find_colour, xdo


def green_points(win, bell, shot):
    """How many of the sampled breakpoints (the middle one of every fourth partial but the one a full removal
    keeps) are drawn green, that is selected, where the whole table places them."""
    table = bell["table"]
    start = min(p[0][0] for p in table)
    end = max(p[-1][0] for p in table)
    top = max(b[1] for p in table for b in p)
    keep = removal_survivor(len(table))
    hits = total = 0
    for i in range(0, len(table), 4):
        if i == keep:
            continue
        t, f, _ = table[i][len(table[i]) // 2]
        total += 1
        hits += find_colour(shot, *win.at((t - start) / (end - start), f / top), GREEN, tol=20, reach=1)
    return hits, total


def key(win, keys):
    """A key pressed with the pointer over the plot (the window system sends keys to the window under it)."""
    xdo(win.display, "mousemove", str(win.left + 225), str(win.top + 225))
    xdo(win.display, "key", keys)


def wait_green(win, bell, want, timeout=15):
    """Waits until the sampled breakpoints drawn green satisfy want(hits, total); returns the count."""
    deadline = time.time() + timeout
    while True:
        hits, total = green_points(win, bell, win.settle())
        if want(hits, total) or time.time() > deadline:
            return hits, total


def exported_partials(pop, child, workdir, name):
    export_spear_all(pop, child, name)
    say(child, "Lumentrove > done\n")
    return len(spear_text(os.path.join(workdir, name))[1])


def test_remove_undone_and_redone_in_the_window_and_the_export(run_app, display, workdir, bell):
    child, win, pop, _ = start(run_app, display, workdir, "bell.txt")
    select_everything(pop, child)
    shown, total = wait_green(win, bell, lambda h, t: h == t)
    assert shown == total > 10

    choose(pop, child, ("Edit", "Remove"), "Edit:  Remove\t ", "Removing multiple selections: \n")
    hits, _ = wait_green(win, bell, lambda h, t: h <= t // 4)
    assert hits <= total // 4

    # Ctrl+Z: the partials are back where they were, still selected, and an export holds all of them.
    key(win, "ctrl+z")
    say(child, "Undo: Remove\n")
    assert wait_green(win, bell, lambda h, t: h == t) == (shown, total)
    assert exported_partials(pop, child, workdir, "undone") == 82

    # Ctrl+Shift+Z removes them again; with nothing left to redo Ctrl+Y says so.
    key(win, "ctrl+shift+z")
    say(child, "Redo: Remove\n")
    hits, _ = wait_green(win, bell, lambda h, t: h <= t // 4)
    assert hits <= total // 4
    assert exported_partials(pop, child, workdir, "redone") == 1
    key(win, "ctrl+y")
    say(child, "Nothing to redo\n")

    # The analysis changed since it was opened: Quit asks, "n" keeps the program running, "y" quits.
    pop.choose("Quit")
    say(child, "Lumentrove> Quit with unsaved changes? (y/n) ")
    child.send("n\n")
    say(child, "Command cancelled\n")
    pop.choose("Quit")
    say(child, "Lumentrove> Quit with unsaved changes? (y/n) ")
    child.send("y\n")
    out, status = finish(child)
    assert "Lumentrove QUIT" in out and status == 0


def exported_text(pop, child, workdir, name):
    """The text of Export > Partials > All... (levels as they stand, not normalised) to name.pt."""
    pop.choose("Export", "Partials", "All...")
    say(child, PROMPT + "Export: Partials: All... Export All\n", "Enter file name (w/o extension): ")
    child.send(name + "\n")
    say(child, "Exporting 82 partials to: " + name + ".pt\n", "\tdone\n")
    with open(os.path.join(workdir, name + ".pt")) as f:
        return f.read()


def test_gain_undone_and_redone_to_the_exact_levels(run_app, display, workdir):
    child, win, pop, _ = start(run_app, display, workdir, "bell.txt")
    select_everything(pop, child)
    before = exported_text(pop, child, workdir, "before")
    pop.choose("Process", "Shift", "Gain...")
    say(child, PROMPT + "Process: Shift:\tGain\t Lumentrove > Enter gain shift (dB):\n             ")
    child.send("-6\n")
    gained = exported_text(pop, child, workdir, "gained")
    assert gained != before

    key(win, "ctrl+z")
    say(child, "Undo: Gain\n")
    assert exported_text(pop, child, workdir, "undone") == before
    key(win, "ctrl+shift+z")
    say(child, "Redo: Gain\n")
    assert exported_text(pop, child, workdir, "redone") == gained
    pop.choose("Quit")
    say(child, "Lumentrove> Quit with unsaved changes? (y/n) ")
    child.send("y\n")
    out, status = finish(child)
    assert "Lumentrove QUIT" in out and status == 0


def test_quit_after_selecting_and_viewing_asks_nothing(run_app, display, workdir):
    child, win, pop, _ = start(run_app, display, workdir, "bell.txt")
    key(win, "ctrl+z")
    say(child, "Nothing to undo\n")
    # A selection can be undone, but a save would write nothing different: Quit does not ask.
    select_everything(pop, child)
    key(win, "ctrl+z")
    say(child, "Undo: Select: All\n")
    pop.choose("Quit")
    out, status = finish(child)
    assert "Quit with unsaved changes" not in out
    assert "Lumentrove QUIT" in out and status == 0
