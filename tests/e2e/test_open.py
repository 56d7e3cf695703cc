"""More than one analysis in one run, as a user meets it: Open... (Ctrl+O and the Export menu), Revert..., and
the files named on the command line stepped through with PageDown and PageUp."""
import os
import shutil

from conftest import data, wait_for_window
from test_menu import choose, export_spear_all, quit_with_status_0, say, select_everything, start
from test_undo import key


def spear_export(pop, child, workdir, name):
    """Export > SPEAR > All... to a new file of the work folder; returns what it wrote."""
    export_spear_all(pop, child, name)
    say(child, "Lumentrove > done\n")
    with open(os.path.join(workdir, name)) as f:
        return f.read()


def remove_partials(pop, child, view_on=False):
    """An edit of the analysis through the menu: every partial selected and removed (a full removal keeps one).
    Selecting needs the flat view with its breakpoints drawn; it turns them on unless view_on says they are."""
    if view_on:
        choose(pop, child, ("Edit", "Select ", "All "), "Select: All\t Select All\n")
    else:
        select_everything(pop, child)
    choose(pop, child, ("Edit", "Remove"), "Edit:  Remove\t ", "Removing multiple selections: \n")


def test_open_keeps_or_replaces_the_analysis_and_revert_reads_it_again(run_app, display, workdir):
    # The corpus SPEAR text as start-up reads it, exported: what every later reading of it must give back.
    shutil.copy(data("bell.txt"), os.path.join(workdir, "bell.txt"))
    child, win, pop, _ = start(run_app, display, workdir, "bell.txt")
    at_start = spear_export(pop, child, workdir, "at_start.txt")
    quit_with_status_0(pop, child)

    child, win, pop, _ = start(run_app, display, workdir, "bell.pt")
    remove_partials(pop, child)
    edited = spear_export(pop, child, workdir, "edited.txt")
    assert edited != at_start

    # With unsaved changes Ctrl+O asks first; "n" keeps the edited analysis as it is.
    key(win, "ctrl+o")
    say(child, "Export: Open...\t Open\n", "Lumentrove> Open another file with unsaved changes? (y/n) ")
    child.send("n\n")
    say(child, "Command cancelled\n")
    assert spear_export(pop, child, workdir, "kept.txt") == edited

    # A folder is refused with the reason; the analysis and the title stay.
    key(win, "ctrl+o")
    say(child, "Lumentrove> Open another file with unsaved changes? (y/n) ")
    child.send("y\n")
    say(child, "Enter file name: \n" + " " * 17)
    child.send(workdir + "\n")
    say(child, f'Lumentrove> Cannot open file "{workdir}"\n')
    assert spear_export(pop, child, workdir, "still.txt") == edited
    assert wait_for_window(display, "^Lumentrove: bell.pt \\(changed\\)$")

    # "y" and the SPEAR text: read as at start-up, titled with its name, and exported the same.
    key(win, "ctrl+o")
    say(child, "Lumentrove> Open another file with unsaved changes? (y/n) ")
    child.send("y\n")
    say(child, "Enter file name: \n" + " " * 17)
    child.send("bell.txt\n")
    say(child, "Opening: bell.txt \n", "SPEAR partials file recognized: bell.txt\n",
        "Mean time interval between points = ")
    assert wait_for_window(display, "^Lumentrove: bell.txt$")
    assert spear_export(pop, child, workdir, "opened.txt") == at_start
    # The history began afresh with the file.
    key(win, "ctrl+z")
    say(child, "Nothing to undo\n")

    # Revert after an edit reads the file again: the export is the file's once more, and nothing is unsaved.
    remove_partials(pop, child, view_on=True)
    assert spear_export(pop, child, workdir, "removed.txt") != at_start
    pop.choose("Export", "Revert...")
    say(child, "Export: Revert...\t Revert\n",
        'Lumentrove> Read "bell.txt" again from disk, losing the changes? (y/n) ')
    child.send("y\n")
    say(child, "Opening: bell.txt \n", "Mean time interval between points = ")
    assert spear_export(pop, child, workdir, "reverted.txt") == at_start
    quit_with_status_0(pop, child)


def test_pagedown_and_pageup_step_through_the_files_of_the_command_line(run_app, display, workdir):
    for name in ("bell.pt", "bell.txt", "test2.sdif.txt"):
        shutil.copy(data(name), os.path.join(workdir, name))
    child, win, pop, _ = start(run_app, display, workdir, "bell.pt", "bell.txt", "test2.sdif.txt", "-fb")
    assert wait_for_window(display, "^Lumentrove: bell.pt$")
    key(win, "Page_Up")
    say(child, "Lumentrove> No previous file in the list\n")

    key(win, "Page_Down")
    say(child, "File 2 of 3: bell.txt\n", "Opening: bell.txt \n", "SPEAR partials file recognized: bell.txt\n")
    assert wait_for_window(display, "^Lumentrove: bell.txt$")

    # With unsaved changes the step asks as Open does; "n" stays, "y" goes on.
    remove_partials(pop, child, view_on=True)
    key(win, "Page_Down")
    say(child, "File 3 of 3: test2.sdif.txt\n", "Lumentrove> Open another file with unsaved changes? (y/n) ")
    child.send("n\n")
    say(child, "Command cancelled\n")
    key(win, "Page_Down")
    say(child, "Lumentrove> Open another file with unsaved changes? (y/n) ")
    child.send("y\n")
    say(child, "Opening: test2.sdif.txt \n")
    assert wait_for_window(display, "^Lumentrove: test2.sdif.txt$")
    key(win, "Page_Down")
    say(child, "Lumentrove> No next file in the list\n")

    key(win, "Page_Up")
    say(child, "File 2 of 3: bell.txt\n")
    assert wait_for_window(display, "^Lumentrove: bell.txt$")
    quit_with_status_0(pop, child)
