"""Nothing a user did is lost when the program is ended from outside: an edit, then a signal (a logout's SIGTERM, a
closed terminal's SIGHUP) leaves a recovery copy in the user's state folder, the next start of the same file offers
it, and a save removes it."""
import os
import re
import signal

import pytest

from conftest import finish, wait_for_window
from popup import Popup
from test_menu import PROMPT, QUIT_ENV, export_spear_all, quit_with_status_0, say, select_everything, start
from test_readers import READY
from test_sdif_binary import ctrl_s, sdif_file
from test_undo import key
from test_window import Window

QUESTION = r"Open the recovered changes of (\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)\? \(y/n\) "


def recovery_files(state):
    folder = os.path.join(state, "lumentrove")
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


def gain(pop, child, db):
    pop.choose("Process", "Shift", "Gain...")
    say(child, PROMPT + "Process: Shift:\tGain\t Lumentrove > Enter gain shift (dB):\n             ")
    child.send(f"{db}\n")


def exported(pop, child, workdir, name):
    export_spear_all(pop, child, name)
    say(child, "Lumentrove > done\n")
    with open(os.path.join(workdir, name)) as f:
        return f.read()


@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGHUP], ids=["SIGTERM", "SIGHUP"])
def test_an_edit_survives_a_signal_and_is_offered_at_the_next_start(run_app, display, workdir, sig):
    state = os.path.join(workdir, "state")
    env = {"XDG_STATE_HOME": state}
    child, win, pop, _ = start(run_app, display, workdir, "bell.txt", env=env)
    select_everything(pop, child)
    gain(pop, child, -6)
    before = exported(pop, child, workdir, "before.txt")  # also tells that the gain has run

    child.kill(sig)
    child.expect(r"Unsaved changes kept in the recovery copy (\S+)\r\n", timeout=30)
    copy = child.match.group(1)
    _, status = finish(child)
    assert status == -sig
    assert os.path.dirname(copy) == os.path.join(state, "lumentrove")
    assert recovery_files(state) == [os.path.basename(copy)], "one copy, and no half-written file beside it"
    assert os.path.basename(copy).startswith("bell.txt-") and copy.endswith(".sdif")
    names, frames = sdif_file(copy)  # a whole binary SDIF file, as another reader sees it
    assert names.get("Analysis") == "bell.txt"
    times = [f[1] for f in frames if f[0] == b"1TRC"]
    assert times and all(a < b for a, b in zip(times, times[1:]))

    # The next start of the same file asks; "y" opens the edited table, as the export shows.
    child = run_app("bell.txt", env={**QUIT_ENV, **env})
    child.expect(QUESTION, timeout=60)
    assert f"Unsaved changes of bell.txt were kept in {copy}" in child.before.replace("\r\n", "\n")
    child.send("y\n")
    child.expect_exact(READY, timeout=60)
    child.expect(r"max clip planes = \d+\r\n")
    win = Window(display, child, "Lumentrove: ")
    pop = Popup(win)
    assert exported(pop, child, workdir, "after.txt") == before
    assert recovery_files(state) == [os.path.basename(copy)]

    # The recovered changes are unsaved: a save writes them and removes the copy; then nothing asks at the end.
    ctrl_s(win)
    say(child, "Enter file name (Enter for bell.sdif): \n" + " " * 17)
    child.send("saved.sdif\n")
    say(child, "\tdone\n")
    assert recovery_files(state) == []
    quit_with_status_0(pop, child)


def test_n_keeps_the_copy_and_quitting_with_y_removes_it(run_app, display, workdir):
    """"n" opens the file as it is and keeps the copy for later; a quit that gives up the changes removes it.
    Without unsaved changes a signal ends the program at once and leaves no copy; with LUMENTROVE_RECOVERY=off
    nothing is kept and nothing is asked."""
    state = os.path.join(workdir, "state")
    env = {"XDG_STATE_HOME": state}
    child, win, pop, _ = start(run_app, display, workdir, "bell.txt", env=env)
    child.kill(signal.SIGTERM)
    out, status = finish(child)
    assert status == -signal.SIGTERM and "recovery copy" not in out
    assert recovery_files(state) == []

    child, win, pop, _ = start(run_app, display, workdir, "bell.txt", env=env)
    original = exported(pop, child, workdir, "original.txt")
    select_everything(pop, child)
    gain(pop, child, -6)
    exported(pop, child, workdir, "edited.txt")
    child.kill(signal.SIGTERM)
    child.expect(r"Unsaved changes kept in the recovery copy (\S+)\r\n", timeout=30)
    finish(child)
    kept = recovery_files(state)
    assert len(kept) == 1

    child = run_app("bell.txt", env={**QUIT_ENV, **env, "LUMENTROVE_RECOVERY": "off"})
    child.expect_exact(READY, timeout=60)
    assert "recovered" not in child.before
    child.expect(r"max clip planes = \d+\r\n")
    win = Window(display, child, "Lumentrove: ")
    quit_with_status_0(Popup(win), child)
    assert recovery_files(state) == kept

    child = run_app("bell.txt", env={**QUIT_ENV, **env})
    child.expect(QUESTION, timeout=60)
    child.send("n\n")
    say(child, "The recovered changes are kept for later\n")
    child.expect_exact(READY, timeout=60)
    child.expect(r"max clip planes = \d+\r\n")
    win = Window(display, child, "Lumentrove: ")
    pop = Popup(win)
    assert exported(pop, child, workdir, "as_it_was.txt") == original
    assert recovery_files(state) == kept
    select_everything(pop, child)
    gain(pop, child, -3)
    exported(pop, child, workdir, "again.txt")
    quit_with_status_0(pop, child, unsaved=True)
    assert recovery_files(state) == []


def test_open_offers_the_copy_of_the_file_it_opens_and_changes_let_go_take_theirs(run_app, display, workdir):
    state = os.path.join(workdir, "state")
    env = {"XDG_STATE_HOME": state}
    child, win, pop, _ = start(run_app, display, workdir, "bell.txt", env=env)
    select_everything(pop, child)
    gain(pop, child, -6)
    edited = exported(pop, child, workdir, "edited.txt")
    child.kill(signal.SIGTERM)
    child.expect(r"Unsaved changes kept in the recovery copy (\S+)\r\n", timeout=30)
    finish(child)
    assert len(recovery_files(state)) == 1

    # Another file at start-up; Ctrl+O opens the edited one, whose copy is offered.
    child, win, pop, _ = start(run_app, display, workdir, "bell.pt", env=env)
    key(win, "ctrl+o")
    say(child, "Export: Open...\t Open\n", "Enter file name: \n" + " " * 17)
    child.send("bell.txt\n")
    child.expect(QUESTION)
    child.send("y\n")
    assert exported(pop, child, workdir, "recovered.txt") == edited

    # Opening another file lets the recovered changes go, and their copy with them.
    key(win, "ctrl+o")
    say(child, "Lumentrove> Open another file with unsaved changes? (y/n) ")
    child.send("y\n")
    say(child, "Enter file name: \n" + " " * 17)
    child.send("bell.pt\n")
    child.expect_exact("Opening: bell.pt")
    assert wait_for_window(display, "^Lumentrove: bell.pt$")
    assert recovery_files(state) == []
    quit_with_status_0(pop, child)
