"""Lumentrove without a window: scripts of the menu's own commands (--run), the convert, render and info jobs, and
many files rendered side by side under GNU parallel. Every run here has no display and no audio system set."""
import json
import os
import shutil
import subprocess

import pytest

from conftest import BIN, data
from test_menu import PROMPT, choose, listed_table, say, select_everything, start
from test_readers import spear_partials


def headless_env():
    """The environment of a batch job: no display to open, no audio system named."""
    env = dict(os.environ)
    for name in ("DISPLAY", "LUMENTROVE_AUDIO", "LUMENTROVE_MIDI", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    return env


def lumentrove(workdir, *args, stdin=None):
    """Runs the program without a window; returns the completed process (text output)."""
    assert BIN, "LUMENTROVE_BIN is not set"
    return subprocess.run([BIN, *args], cwd=workdir, env=headless_env(), input=stdin, capture_output=True,
                          text=True, timeout=300)


def copy(workdir, name, as_name=None):
    shutil.copy(data(name), os.path.join(workdir, as_name or name))
    return as_name or name


def table_of(workdir, name):
    """The table the program reads from a file, as its listing (option letter d) prints it."""
    r = lumentrove(workdir, name, "--run", "-", "-d", stdin="")
    assert r.returncode == 0, r.stderr
    return listed_table(r.stdout)


# The commands both runs below give: the levels 6 dB down, an octave up, then the short partials picked and removed.
COMMANDS = [
    ("View > Flat", None),
    ("View > Breakpoints", None),
    ("Edit > Select > All", None),
    ("Process > Shift > Gain...", "-6"),
    ("Process > Shift > Pitch...", "2"),
    ("Edit > Select > None", None),
    ("Edit > Select > Pick...", "size < 10"),
    ("Edit > Remove", None),
]


def test_a_script_saves_the_same_file_as_the_same_commands_through_the_window(run_app, display, workdir):
    copy(workdir, "bell.txt")
    script = "# levels, pitch, and the short partials out\n" + "".join(
        f"{path}{' | ' + answer if answer else ''}\n" for path, answer in COMMANDS) + "save scripted.sdif\n"
    with open(os.path.join(workdir, "edit.txt"), "w") as f:
        f.write(script)
    r = lumentrove(workdir, "bell.txt", "--run", "edit.txt")
    assert (r.returncode, r.stderr) == (0, "")
    assert "Removing multiple selections" in r.stdout and "Saving " in r.stdout

    child, _, pop, _ = start(run_app, display, workdir, "bell.txt")
    select_everything(pop, child)
    choose(pop, child, ("Process", "Shift", "Gain..."), "Lumentrove > Enter gain shift (dB):\n")
    child.send("-6\n")
    choose(pop, child, ("Process", "Shift", "Pitch..."), "Lumentrove > Enter pitch shift factor:\n")
    child.send("2\n")
    choose(pop, child, ("Edit", "Select ", "None "), "Select: None")
    choose(pop, child, ("Edit", "Select ", "Pick..."), "Pick partials:\n", "endt  [<|>|time0] time1\n> ")
    child.send("size < 10\n")
    say(child, "Pick by: size < 10 points\n")
    choose(pop, child, ("Edit", "Remove"), "Removing multiple selections")
    choose(pop, child, ("Export", "Save As..."), PROMPT + "Export: Save As...\t Save As\n", "Enter file name: ")
    child.send("windowed.sdif\n")
    say(child, "\tdone\n")
    child.terminate(force=True)

    with open(os.path.join(workdir, "scripted.sdif"), "rb") as a, open(os.path.join(workdir, "windowed.sdif"), "rb") as b:
        scripted, windowed = a.read(), b.read()
    assert len(scripted) > 1000
    assert scripted == windowed
    # The script changed the table: the short partials are gone, the others an octave up and 6 dB down.
    before, after = table_of(workdir, "bell.txt"), table_of(workdir, "scripted.sdif")
    kept = [p for p in before if len(p) >= 10]
    assert 0 < len(after) == len(kept) < len(before)
    for p, q in zip(after, kept):
        for (t, f, a), (t0, f0, a0) in zip(p, q):
            assert (t, f) == pytest.approx((t0, 2 * f0), rel=1e-4, abs=1e-4)
            assert a == pytest.approx(a0 - 6, abs=1e-3) or a0 <= -140


@pytest.mark.parametrize("script, line, why", [
    ("View > Flat\nView > Breakpoints\n# nothing is selected yet\nProcess > Shift > Gain... | -6\n", 4,
     "Lumentrove> nothing selected: Gain Shift needs selected breakpoints"),
    ("\n\nEdit > Remove\n", 3,
     "Invalid Selection Mode for: Remove: choose View > Flat or View > Breakpoints first"),
    ("Edit > Delete\n", 1, 'no menu entry "Edit > Delete"'),
    ("View > Flat\nView > Breakpoints\nselect all\nProcess > Shift > Gain...\n", 4,
     'the dialogue asks for more answers than the line gives ("Enter gain shift (dB):")'),
    ("View > Flat\nView > Breakpoints\nselect all\nProcess > Shift > Gain... | -c\n", 4, "Command cancelled"),
    ("key shift+space\n", 1, "No sound in script mode"),
    ("Play > Selected\n", 1, "No sound in script mode"),
    ("select time 1\n", 1,
     'a sweep reads "select all", "select time T0 T1", "select freq F0 F1" or both ranges (seconds, Hz)'),
    ("export spear bell.txt\n", 1, "File bell.txt exists"),
])
@pytest.mark.parametrize("from_stdin", [False, True])
def test_a_refused_line_ends_the_run_with_its_number(workdir, script, line, why, from_stdin):
    copy(workdir, "bell.txt")
    before = open(os.path.join(workdir, "bell.txt"), "rb").read()
    if from_stdin:
        r = lumentrove(workdir, "bell.txt", "--run", "-", stdin=script + "save never.sdif\n")
        name = "-"
    else:
        with open(os.path.join(workdir, "s.txt"), "w") as f:
            f.write(script + "save never.sdif\n")
        r = lumentrove(workdir, "bell.txt", "--run", "s.txt")
        name = "s.txt"
    assert r.returncode == 1
    assert r.stderr == f"{name}:{line}: {why}\n"
    assert not os.path.exists(os.path.join(workdir, "never.sdif"))  # nothing after the failure ran
    assert open(os.path.join(workdir, "bell.txt"), "rb").read() == before
    assert "Current working folder is:" in r.stdout  # the console text as the window program prints it


def test_standard_input_script_runs_every_line_and_writes_no_file_of_its_own(workdir):
    copy(workdir, "bell.txt")
    r = lumentrove(workdir, "bell.txt", "--run", "-", "-fb",
                   stdin="select time 0 0.5 freq 0 1000\nEdit > Remove\nkey ctrl+z\nkey ctrl+y\nsave out.sdif\n")
    assert (r.returncode, r.stderr) == (0, "")
    assert "Undo: Remove" in r.stdout and "Redo: Remove" in r.stdout
    assert sorted(os.listdir(workdir)) == ["bell.txt", "out.sdif"]
    assert len(table_of(workdir, "out.sdif")) < len(table_of(workdir, "bell.txt"))


def test_command_line_mistakes_get_status_2_and_the_forms(workdir):
    copy(workdir, "bell.txt")
    for args, why in [(("bell.txt", "--run"), "--run needs a script"),
                      (("bell.txt", "--run", "missing.txt"), 'cannot read the script "missing.txt"'),
                      (("convert", "bell.txt", "out.wav"), 'cannot tell the format of "out.wav"'),
                      (("convert", "bell.txt", "out", "--to", "mp3"), 'no format "mp3"'),
                      (("render", "bell.txt", "o.aiff", "--rate", "fast"), "--rate takes a sample rate"),
                      (("info", "bell.txt", "--xml"), 'unexpected "--xml"')]:
        r = lumentrove(workdir, *args)
        assert r.returncode == 2, args
        assert r.stderr.startswith("lumentrove: " + why), r.stderr
        assert "usage: lumentrove FILE --run SCRIPT" in r.stderr
    assert sorted(os.listdir(workdir)) == ["bell.txt"]


def same_table(got, want, level_tolerance):
    assert [len(p) for p in got] == [len(p) for p in want]
    for p, q in zip(got, want):
        for (t, f, a), (t0, f0, a0) in zip(p, q):
            assert (t, f) == pytest.approx((t0, f0), abs=0.0011)
            assert a == pytest.approx(a0, abs=level_tolerance)


def test_convert_round_trips_spear_through_binary_sdif(workdir):
    copy(workdir, "bell.txt")
    with open(data("bell.txt")) as f:
        read, _, _, _ = spear_partials(f.read().split())
    r = lumentrove(workdir, "convert", "bell.txt", "bell.sdif")
    assert (r.returncode, r.stderr) == (0, "")
    r = lumentrove(workdir, "convert", "bell.sdif", "back.txt")
    assert (r.returncode, r.stderr) == (0, "")
    r = lumentrove(workdir, "convert", "bell.sdif", "back.data", "--to", "spear")
    assert r.returncode == 0
    assert open(os.path.join(workdir, "back.data")).read() == open(os.path.join(workdir, "back.txt")).read()
    # The binary file holds the table exactly as read; the SPEAR text has three decimals of time and frequency
    # and writes levels relative to the loudest.
    assert table_of(workdir, "bell.sdif") == table_of(workdir, "bell.txt")
    same_table(table_of(workdir, "bell.sdif"), read, 0.001)
    loudest = max(a for p in read for _, _, a in p)
    back = table_of(workdir, "back.txt")
    rel = [[(t, f, a - loudest if a > -140 else a) for t, f, a in p] for p in read]
    assert [len(p) for p in back] == [len(p) for p in read]
    for p, q in zip(back, rel):
        for (t, f, a), (t0, f0, a0) in zip(p, q):
            assert (t, f) == pytest.approx((t0, f0), abs=0.0011)
            assert 10 ** (a / 20) == pytest.approx(10 ** (a0 / 20), abs=0.0011)
    # A conversion never replaces a file, and says why.
    r = lumentrove(workdir, "convert", "bell.txt", "bell.sdif")
    assert r.returncode == 1 and "File bell.sdif exists" in r.stderr


@pytest.mark.parametrize("name, kind, partials, points", [
    ("bell.txt", "SPEAR partials text", 82, 1352),
    ("file01.sdif", "SDIF binary", 20, None),
    ("test2.sdif.txt", "SDIF text 1TRC", 10, None),
    ("bell.pt", "LISP partial list", None, None),
])
def test_info_json_parses_and_agrees_with_the_table(workdir, name, kind, partials, points):
    copy(workdir, name)
    r = lumentrove(workdir, "info", name, "--json")
    assert (r.returncode, r.stderr) == (0, "")
    info = json.loads(r.stdout)
    table = table_of(workdir, name)
    flat = [b for p in table for b in p]
    assert info["file"] == name and info["type"] == kind
    assert info["partials"] == len(table) == (partials or len(table))
    assert info["breakpoints"] == len(flat) == (points or len(flat))
    assert info["start"] == pytest.approx(min(t for t, _, _ in flat), abs=1e-3)
    assert info["end"] == pytest.approx(max(t for t, _, _ in flat), abs=1e-3)
    assert info["duration"] == pytest.approx(info["end"] - info["start"])
    assert info["freq_min"] == pytest.approx(min(f for _, f, _ in flat), abs=1e-2)
    assert info["freq_max"] == pytest.approx(max(f for _, f, _ in flat), abs=1e-2)
    assert info["level_max_db"] == pytest.approx(max(a for _, _, a in flat), abs=1e-2)
    text = lumentrove(workdir, "info", name)
    assert text.returncode == 0 and f"partials:    {info['partials']}\n" in text.stdout


def test_info_of_an_unreadable_file_says_why_with_status_1(workdir):
    r = lumentrove(workdir, "info", "absent.sdif", "--json")
    assert r.returncode == 1 and r.stdout == ""
    assert 'Cannot open file "absent.sdif"' in r.stderr


def test_render_equals_synth_all_of_the_same_file(run_app, display, workdir):
    copy(workdir, "bell.txt")
    r = lumentrove(workdir, "render", "bell.txt", "bell.aiff")
    assert (r.returncode, r.stderr) == (0, "")
    child, _, pop, _ = start(run_app, display, workdir, "bell.txt")
    pop.choose("Synth", "All...")
    say(child, "Enter the audio file name (no extension): ")
    child.send("menu\n")
    say(child, "//\ts_DONE!", timeout=120)
    child.terminate(force=True)
    rendered = open(os.path.join(workdir, "bell.aiff"), "rb").read()
    assert len(rendered) > 80000
    assert rendered == open(os.path.join(workdir, "menu.AIFF"), "rb").read()
    assert sorted(os.listdir(workdir)) == ["bell.aiff", "bell.txt", "menu.AIFF"]
    # A second render never appends to the first: the run fails and leaves it as it was.
    r = lumentrove(workdir, "render", "bell.txt", "bell.aiff")
    assert r.returncode == 1 and r.stderr == "render:1: bell.aiff exists: nothing rendered\n"
    assert open(os.path.join(workdir, "bell.aiff"), "rb").read() == rendered


def test_render_rate_and_float_file(workdir):
    copy(workdir, "bell.txt")
    r = lumentrove(workdir, "render", "bell.txt", "slow.aiff", "--rate", "22050", "--float")
    assert (r.returncode, r.stderr) == (0, "")
    info = subprocess.run(["sox", "--i", "-r", os.path.join(workdir, "slow.aiff")], capture_output=True, text=True)
    assert info.stdout.strip() == "22050"
    frames = int(subprocess.run(["sox", "--i", "-s", os.path.join(workdir, "slow.aiff")], capture_output=True,
                                text=True).stdout)
    assert os.path.getsize(os.path.join(workdir, "slow.fp")) == 4 * frames


def test_parallel_renders_equal_one_by_one_renders(workdir):
    names = [copy(workdir, "file01.sdif", f"take{i:02d}.sdif") for i in range(40)]
    one = os.path.join(workdir, "one")
    os.mkdir(one)
    for n in names:
        shutil.copy(os.path.join(workdir, n), one)
        r = lumentrove(one, "render", n, n[:-5] + ".aiff")
        assert r.returncode == 0, r.stderr
    r = subprocess.run(["parallel", "-j", "4", "--halt", "now,fail=1", BIN, "render", "{}", "{.}.aiff", ":::", *names],
                       cwd=workdir, env=headless_env(), capture_output=True, text=True, timeout=600)
    assert r.returncode == 0, r.stderr
    for n in names:
        got = open(os.path.join(workdir, n[:-5] + ".aiff"), "rb").read()
        assert got == open(os.path.join(one, n[:-5] + ".aiff"), "rb").read(), n
    # Nothing else was written beside the sounds: no state file, no temporary left behind.
    assert sorted(os.listdir(workdir)) == sorted(["one", *names, *(n[:-5] + ".aiff" for n in names)])
    # A job that fails makes parallel's status say so.
    r = subprocess.run(["parallel", "-j", "4", "--halt", "now,fail=1", BIN, "render", "{}", "{.}.aiff", ":::",
                        names[0], "absent.sdif"], cwd=workdir, env=headless_env(), capture_output=True, text=True,
                       timeout=600)
    assert r.returncode != 0
