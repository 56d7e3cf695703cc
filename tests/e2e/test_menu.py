"""The popup menu as a user meets it: entries chosen with the right mouse button in a real window, the dialogues
they hold on the terminal, the files they write read back by the program and by sox, and the View menu's
labels as drawn."""
import os
import re
import shutil
import struct
import subprocess
import time

import pytest

from conftest import data, finish, wait_for_window
from popup import Popup
from test_readers import READY, spear_partials
from test_window import AXIS, SIZE, Window, find_colour

# LeakSanitizer cannot tell the GL driver's allocations from ours once the driver has been unloaded at exit,
# and would turn the exit status of a quit into 1: the runs that quit through the menu leave leak checks off.
QUIT_ENV = {"LSAN_OPTIONS": "detect_leaks=0"}


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


PROMPT = "\x1b[31mLumentrove> \x1b[0m"  # the preamble's red prompt marker


def say(child, *texts, timeout=30):
    """Expects each text on the console in turn, written with plain line ends."""
    for text in texts:
        child.expect_exact(text.replace("\n", "\r\n"), timeout=timeout)


def start(run_app, display, workdir, name, *options, env=None):
    """The program on a file of the work folder (a copy of the test file of that name unless one is there), its
    window drawn; returns (child, window, popup, start-up text up to the working folder). The text after it, up
    to the window's set-up (the sound and MIDI lines), is in child.set_up_text."""
    if not os.path.exists(os.path.join(workdir, name)):
        shutil.copy(data(name), os.path.join(workdir, name))
    child = run_app(name, *options, env={**QUIT_ENV, **(env or {})})
    child.expect_exact(READY, timeout=60)
    text = child.before
    child.expect(r"max clip planes = \d+\r\n")
    child.set_up_text = child.before
    win = Window(display, child, "Lumentrove: ")
    return child, win, Popup(win), text


def choose(pop, child, path, *texts):
    pop.choose(*path)
    say(child, *texts)


def select_everything(pop, child):
    """Selection through the menu alone: the flat view, breakpoints drawn, Select All."""
    choose(pop, child, ("View", "Flat"), "View: Flat\n")
    choose(pop, child, ("View", "Breakpoints"), "View: Breakpoints\t ")
    choose(pop, child, ("Edit", "Select ", "All "), "Select: All\t Select All\n")


def look(pop, child, *path):
    """The submenu the path opens, as drawn: its Box and a screenshot (the menu closes through the title entry)."""
    box, shot = pop.look(*path)
    child.expect(r"-{45}\r\n.*\r\n-{45}\r\n")
    return box, shot


def quit_with_status_0(pop, child, unsaved=False):
    """Quit through the menu; after a change to the analysis it asks first and is answered "y"."""
    pop.choose("Quit")
    if unsaved:
        say(child, "Lumentrove> Quit with unsaved changes? (y/n) ")
        child.send("y\n")
    out, status = finish(child)
    assert "Quit with unsaved changes" not in out or unsaved
    assert "Lumentrove QUIT" in out
    assert status == 0


def info_strip(shot, win):
    """The rows of the information line at the bottom of the window."""
    w, _, px = shot
    return [px[3 * (y * w + win.left):3 * (y * w + win.left + SIZE)] for y in range(win.top + 434, win.top + 450)]


def export_spear_all(pop, child, name):
    pop.choose("Export", "SPEAR", "All...")
    say(child, "Export: SPEAR -all partials\t ", "Lumentrove > Export all partials to SPEAR file\n",
        "Enter file name: \n" + " " * 17)
    child.send(name + "\n")


def listing(run_app, workdir, name):
    """The program's own reading of a file: its start-up text with the table listed (option letter d)."""
    child = run_app(name, "-d")
    child.expect_exact(READY, timeout=60)
    out = child.before.replace("\r\n", "\n")
    # Killed only once its sound is set up: killed inside a JACK call, it would leave a lock that hangs every
    # later JACK client of the session.
    child.expect_exact("Initializing graphics:", timeout=60)
    child.terminate(force=True)
    return out


def listed_table(out):
    """The table of a start-up listing: per partial, its (time, freq, amp) breakpoints as printed."""
    table = []
    for i, j, t, f, a in re.findall(r"^\[(\d+)\]\[(\d+)\]\t (\S+)\t(\S+)\t(\S+)$", out, re.M):
        if int(j) == 0:
            table.append([])
        table[int(i)].append((float(t), float(f), float(a)))
    return table


def spear_text(path):
    """A SPEAR partials text as written: the header lines and, per partial, its header and (t, f, a) rows."""
    lines = open(path).read().split("\n")
    head, i, parts = lines[:4], 4, []
    while i < len(lines) and lines[i]:
        k, n, t0, t1 = lines[i].split()
        rows = [tuple(float(v) for v in lines[i + 1 + r].split("\t")) for r in range(int(n))]
        parts.append(((int(k), int(n), float(t0), float(t1)), rows))
        i += 1 + int(n)
    return head, parts


@pytest.fixture(scope="module")
def bell():
    """The bell's SPEAR analysis as the program holds it: per partial (time, freq, amp dB), and its loudest level."""
    with open(data("bell.txt")) as f:
        table, _, _, maxamp = spear_partials(f.read().split())
    return {"table": table, "maxamp": maxamp}


def removal_survivor(n):
    """The partial that multiple removal keeps when every one of n partials holds a selection: passes from the top
    take a selected partial out and go on two places lower, until one is left."""
    left, d = list(range(n)), n
    while d > (0 if len(left) >= 2 else 1):
        i = len(left) - 1
        while i >= 0:
            del left[i]
            d -= 1
            i -= 2
    return left[0]


def lisp_levels(path):
    """Every amplitude (dB) of a LISP partial list, per partial."""
    parts = []
    for line in open(path):
        words = line.split()
        if words[:2] == ["(", "POINTS"]:
            parts.append([])
        elif len(words) == 3 and parts:
            parts[-1].append(float(words[2]))
    return parts


def quieter_copy(workdir, name, db):
    """The bell's SPEAR text with every amplitude lowered by db decibels, written to the work folder."""
    lines = open(data("bell.txt")).read().split("\n")
    out = lines[:4]
    for k in range(4, len(lines), 2):
        out.append(lines[k])
        if k + 1 < len(lines):
            v = lines[k + 1].split()
            for j in range(2, len(v), 3):
                v[j] = "%f" % (float(v[j]) * 10 ** (db / 20))
            out.append(" ".join(v))
    with open(os.path.join(workdir, name), "w") as f:
        f.write("\n".join(out))


def changed_strip(win, before, timeout=15):
    deadline = time.time() + timeout
    while True:
        now = info_strip(win.settle(), win)
        if now != before or time.time() > deadline:
            return now


def sound_frames(bell):
    """The length in samples of a render of the bell at the JACK server's 44.1 kHz."""
    return int(f32(f32(44100.0) * f32(max(p[-1][0] for p in bell["table"]))))


def sox_info(path):
    out = subprocess.run(["sox", "--i", path], capture_output=True, text=True, check=True).stdout
    info = dict(re.findall(r"^(\w[\w ]*?)\s*: (.*)$", out, re.M))
    samples = int(re.search(r"= (\d+) samples", info["Duration"]).group(1))
    return int(info["Sample Rate"]), int(info["Channels"]), info["Precision"], samples


def sox_peak(path):
    out = subprocess.run(["sox", path, "-n", "stat"], capture_output=True, text=True, check=True).stderr
    high = float(re.search(r"Maximum amplitude:\s*(\S+)", out).group(1))
    low = float(re.search(r"Minimum amplitude:\s*(\S+)", out).group(1))
    return max(high, -low)


def test_select_gain_export_synth_remove_view_title_and_quit_through_the_menu(run_app, display, workdir, bell):
    child, win, pop, text = start(run_app, display, workdir, "bell.txt")
    select_everything(pop, child)
    before = info_strip(win.settle(), win)

    # Process > Shift > Gain...: a line typed ahead of the dialogue is dropped, "-c" cancels, "-6" lowers the
    # levels and the information line's maximum.
    gain = ("Process", "Shift", "Gain...")
    dialogue = PROMPT + "Process: Shift:\tGain\t Lumentrove > Enter gain shift (dB):\n             "
    child.send("-9\n")
    pop.choose(*gain)
    say(child, dialogue)
    child.send("-c\n")
    say(child, "Command cancelled\n")
    assert info_strip(win.settle(), win) == before
    pop.choose(*gain)
    say(child, dialogue)
    child.send("-6\n")
    gained = changed_strip(win, before)
    assert gained != before

    # Every level is 6 dB lower, as the partial list written now shows; the window title names the list, with
    # the unsaved changes a partial list does not save.
    pop.choose("Export", "Partials", "All...")
    say(child, PROMPT + "Export: Partials: All... Export All\n", "Enter file name (w/o extension): ")
    child.send("gained\n")
    say(child, "Exporting 82 partials to: gained.pt\n", "\tdone\n")
    assert wait_for_window(display, "^Lumentrove: gained.pt \\(changed\\)$")
    levels = lisp_levels(os.path.join(workdir, "gained.pt"))
    assert [len(p) for p in levels] == [len(p) for p in bell["table"]]
    for got, want in zip(levels, bell["table"]):
        for a, (_, _, a0) in zip(got, want):
            assert abs(a - (a0 - 6)) <= 0.0011

    # Export > SPEAR > All... writes every partial, the loudest breakpoint as 1; the program reads it back.
    export_spear_all(pop, child, "all.txt")
    say(child, "Lumentrove > done\n")
    head, parts = spear_text(os.path.join(workdir, "all.txt"))
    assert head == ["par-text-partials-format", "point-type time frequency amplitude", "partials-count 82",
                    "partials-data"]
    assert len(parts) == 82
    out = listing(run_app, workdir, "all.txt")
    assert "SPEAR partials file recognized: all.txt\nPartials: 82\n" in out
    assert "max. amp.  =    0.000 dB\n" in out
    back = listed_table(out)
    assert [len(p) for p in back] == [len(p) for p in bell["table"]]
    for got, want in zip(back, bell["table"]):
        for (t, f, a), (t0, f0, a0) in zip(got, want):
            assert (round(t, 3), round(f, 3)) == (round(t0, 3), round(f0, 3))
            # Levels relative to the loudest, through three decimals of linear amplitude.
            lin, lin0 = 10 ** (a / 20) if a > -140 else 0, 10 ** ((a0 - bell["maxamp"]) / 20)
            assert abs(lin - lin0) <= 0.0011, (t, f, a, a0)
    # An export never overwrites a file.
    export_spear_all(pop, child, "all.txt")
    say(child, "File all.txt exists\n")

    # Synth > All... renders the partials into a mono 16-bit AIFF file of the sound's length, peaking at 0.7.
    end = f32(max(p[-1][0] for p in bell["table"]))
    pop.choose("Synth", "All...")
    say(child, PROMPT + "Synth: All... Synthesize AIFF audio file from all partials: ",
        "Enter the audio file name (no extension): ")
    child.send("tone\n")
    say(child, "partials: 82, %f s\n" % end, "//Opening file\t\t  \"tone.AIFF\"\n", "//\ts_DONE!", timeout=120)
    tone = os.path.join(workdir, "tone.AIFF")
    assert sox_info(tone) == (44100, 1, "16-bit", sound_frames(bell))
    assert sox_peak(tone) == pytest.approx(22936 / 32768, abs=1e-5)

    # Edit > Remove with every breakpoint selected takes out all partials but one; the levels are measured anew.
    choose(pop, child, ("Edit", "Remove"), "Edit:  Remove\t ", "Removing multiple selections: \n",
           "number of selections = 82\n")
    export_spear_all(pop, child, "left.txt")
    say(child, "Lumentrove > done\n")
    _, parts = spear_text(os.path.join(workdir, "left.txt"))
    keep = bell["table"][removal_survivor(82)]
    assert len(parts) == 1 and parts[0][0][1] == len(keep)
    loudest = max(a for _, _, a in keep)
    for (t, f, a), (t0, f0, a0) in zip(parts[0][1], keep):
        assert (t, f) == (round(t0, 3), round(f0, 3))
        assert abs(a - 10 ** ((a0 - loudest) / 20)) <= 0.0011

    # View > Flat twice: perspective and back, the View menu with its fourth entry only while flat.
    flat_view, shot = look(pop, child, "View")
    choose(pop, child, ("View", "3-D"), "View: Perspective\n")
    box, _ = look(pop, child, "View")
    assert box.rows == 3
    choose(pop, child, ("View", "Flat"), "View: Flat\n")
    box, again = look(pop, child, "View")
    assert box.rows == 4 == flat_view.rows
    assert box.crop(again) == flat_view.crop(shot)

    # The title entry: version and processor facts between two dashed lines, the facts of the banner.
    cores = re.search(r"\n   (.*) CPU, (\d+) cores\n", re.sub(r"\x1b\[\d+m", "", text).replace("\r\n", "\n"))
    pop.choose("Lumentrove")
    child.expect(r"-{45}\r\nLumentrove 0\.89b5 on (\d+)-phys\. (\d+)-log\.CPU (.*)\r\n-{45}\r\n")
    physical, logical, brand = child.match.groups()
    assert (brand, logical) == cores.groups() and int(physical) <= int(logical)

    quit_with_status_0(pop, child, unsaved=True)

    # The information line after the gain read as it does for the same bell recorded 6 dB lower.
    quieter_copy(workdir, "quieter.txt", -6)
    child, win, pop, text = start(run_app, display, workdir, "quieter.txt", "-fb")
    assert "max. amp.  = %8.3f dB" % (bell["maxamp"] - 6) in text.replace("\r\n", "\n")
    assert info_strip(win.settle(), win) == gained
    quit_with_status_0(pop, child)


# Refusals as a user meets them, from a start in the perspective view with nothing selected: each entry, the
# modifier keys held while choosing it, and every word the program prints (and nothing else).
REFUSALS = {
    "edit": [
        (("Edit", "Split"), (), "Edit:  Split\t Invalid Selection Mode for: Split: choose View > Flat or View > "
                                "Breakpoints first\n"),
        (("Edit", "Join"), ("shift",), "SHIFT\nEdit:  Join\t \t Invalid Selection Mode for: Join: choose View > Flat "
                                       "or View > Breakpoints first\n"),
        (("Edit", "Remove"), ("ctrl",), "CTRL\nEdit:  Remove\t Invalid Selection Mode for: Remove: choose View > "
                                        "Flat or View > Breakpoints first\n"),
        (("Edit", "Extend..."), ("alt",), "ALT\n" + PROMPT + "Edit:  Extend...\t Invalid Selection Mode for: Extend: "
                                                             "choose View > Flat or View > Breakpoints first\n"),
        (("Edit", "Merge"), ("shift", "ctrl"), "Edit:  Merge\t Invalid Selection Mode for: Merge: choose View > Flat "
                                               "or View > Breakpoints first\n"),
        (("Edit", "Select ", "All "), (), "Select: All\t Switch to Editing Mode: choose View > Flat or View > "
                                          "Breakpoints\n"),
        (("Export", "Partials", "Selected..."), (),
         PROMPT + "Export: Partials: Selected... Export Selected\nError: nothing selected: Export Selected needs "
                  "selected breakpoints\n"),
        (("Export", "Cmix", "Selected..."), (), PROMPT + "Export: Cmix -selected partials\t nothing selected: the "
                                                         "score needs selected breakpoints\n"),
    ],
    "process": [
        (("Process", "Fade", "In"), (), "Process: Fade: In\t Invalid Selection Mode for: Fade In: choose View > Flat "
                                        "or View > Breakpoints first\n"),
        (("Process", "Fade", "Out"), (), "Process: Fade: Out\t Invalid Selection Mode for: Fade Out: choose View > "
                                         "Flat or View > Breakpoints first\n"),
        (("Process", "Shift", "Gain..."), (), PROMPT + "Process: Shift:\tGain\t Invalid Selection Mode for: Gain "
                                                       "Shift: choose View > Flat or View > Breakpoints first\n"),
        (("Process", "Shift", "Pitch..."), (),
         PROMPT + "Process: Shift:  Pitch\t Invalid Selection Mode for: Pitch Shift: choose View > Flat or View > "
                  "Breakpoints first\n"),
        (("Process", "Shift", "Time..."), (), PROMPT + "Process: Shift: Time\tInvalid Selection Mode for: Time "
                                                       "Shift: choose View > Flat or View > Breakpoints first\n"),
        (("Process", "Scale..."), (), PROMPT + "Process: Scale...  Invalid Selection Mode for: Scale: choose View > "
                                               "Flat or View > Breakpoints first\n"),
        # Mirror prints its header only after the check.
        (("Process", "Mirror..."), (), PROMPT + "Invalid Selection Mode for: Mirror: choose View > Flat or View > "
                                                "Breakpoints first\n"),
        (("Process", "Retro..."), (), PROMPT + "Process: Retrogression \t Invalid Selection Mode for: Retro: choose "
                                               "View > Flat or View > Breakpoints first\n"),
    ],
    "sound": [
        # Without a sweep selection, headers after the check.
        (("Synth", "Selected..."), (), "Invalid Selection Mode for: Synth: it needs a sweep selection (a drag over "
                                       "breakpoints, or Select All)\n"),
        (("Play", "Selected"), (), "Invalid Selection Mode for: Play Selected: it needs a sweep selection (a drag "
                                   "over breakpoints, or Select All)\n"),
        # Breakpoints selected by other means than a sweep still are no sweep selection.
        (("View", "Flat"), (), "View: Flat\n"),
        # Select All with contours drawn selects nothing, yet counts as a sweep selection.
        (("Edit", "Select ", "All "), (), "Select: All\t Select All\n"),
        (("Export", "Partials", "Selected..."), (),
         PROMPT + "Export: Partials: Selected... Export Selected\nError: nothing selected: Export Selected needs "
                  "selected breakpoints\n"),
        # The render of an empty selection is silence, handed to the player all the same, which says so and
        # stops at its end.
        (("Play", "Selected"), (), "Play select partials: ",
         r"FBP1: \d+\t frames\r\nzgen\.state = 0\r\n_+\r\nfpAU:Stopped!\r\n"),
        (("Edit", "Select ", "None "), (), "Select: None     "),
        (("View", "Breakpoints"), (), "View: Breakpoints\t "),
        (("Edit", "Select ", "All Inverted "), (), "Select: All Inverted\t "),
        (("Synth", "Selected..."), ("ctrl",), "CTRL\nInvalid Selection Mode for: Synth: it needs a sweep selection "
                                              "(a drag over breakpoints, or Select All)\n"),
        (("Play", "Selected"), (), "Invalid Selection Mode for: Play Selected: it needs a sweep selection (a drag "
                                   "over breakpoints, or Select All)\n"),
    ],
}


@pytest.mark.sound
@pytest.mark.parametrize("group", [
    "edit",
    "process",
    "sound",
])
def test_refusals_name_the_command_and_print_nothing_else(run_app, display, workdir, group):
    child, win, pop, _ = start(run_app, display, workdir, "bell.txt")
    for path, mods, words, *then in REFUSALS[group]:
        pop.choose(*path, mods=mods)
        child.expect_exact(words.replace("\n", "\r\n"))
        assert child.before == "", (path, child.before)
        if then:
            child.expect(then[0])
            assert child.before == "", (path, child.before)
    # The table is untouched: an export of it is the export of a fresh start.
    export_spear_all(pop, child, "after.txt")
    say(child, "Lumentrove > done\n")
    _, parts = spear_text(os.path.join(workdir, "after.txt"))
    assert len(parts) == 82
    quit_with_status_0(pop, child)


MIRROR = ("Process: Mirror...\t Lumentrove > Enter mirror freq:\n             >0 ->freq. mirror, <0 ->pitch mirror\n"
          "              0 ->cancel\n             ")
RETRO = "Process: Retrogression \t Retro: [@|*]\n\t@ = internal  retrogression\n\t* = selected group reversal\n\t"
ARBITRARY = "\nGenerate arbitrary partials...\t "
GENERATE_NEEDS = "nothing selected: it needs selected runs of three or more breakpoints\n"

# Dialogues that end without a change, in the flat view with breakpoints: the entry, what the program prints, the
# answer typed (echoed by the terminal) and what it prints then. Silent ends show as nothing before the next row.
UNCHANGED = [
    # Nothing selected yet.
    (("Process", "Shift", "Gain..."), PROMPT + "Process: Shift:\tGain\t Lumentrove> nothing selected: Gain Shift "
                                               "needs selected breakpoints\n", None, ""),
    (("Process", "Fade", "In"), "Process: Fade: In\t Lumentrove> nothing selected: Fade In needs selected "
                                "breakpoints\n", None, ""),
    (("Edit", "Merge"), "Edit:  Merge\t Lumentrove> nothing selected: Merge needs two selected partials that overlap "
                        "in time\n", None, ""),
    (("Edit", "Remove"), "Edit:  Remove\t Unacceptable Selection for: Remove: select partials, or pick one "
                         "breakpoint\n", None, ""),
    (("Edit", "Split"), "Edit:  Split\t Unacceptable Selection for: Split: pick two neighbouring breakpoints of one "
                        "partial\n", None, ""),
    (("Edit", "Join"), "Edit:  Join\t \t INVALID SELECTION: Join needs two picks, the last breakpoint of one partial "
     "and the first of a partial that starts after it\n", None, ""),
    (("Edit", "Extend..."), PROMPT + "Edit:  Extend...\t Invalid selection: Extend needs one picked breakpoint\n", None,
     ""),
    (("Edit", "Generate", "Replicate..."), PROMPT + "Replicate selected partials...\t " + GENERATE_NEEDS, None, ""),
    (("Edit", "Generate", "Harmonics..."), PROMPT + "Generate artificial harmonics...\t " + GENERATE_NEEDS, None, ""),
    (("Edit", "Generate", "Arbitrary..."), PROMPT + ARBITRARY + GENERATE_NEEDS, None, ""),
    (("Edit", "Select ", "All "), "Select: All\t Select All\n", None, ""),
    # Everything selected: answers that cancel or change nothing.
    (("Process", "Mirror..."), PROMPT + MIRROR, "0", "Command cancelled\n"),
    (("Process", "Shift", "Pitch..."), PROMPT + "Process: Shift:  Pitch\t Lumentrove > Enter pitch shift factor:\n"
     "             ", "v\n-c", "-c\nCommand cancelled\n"),
    (("Process", "Shift", "Time..."), PROMPT + "Process: Shift: Time\tLumentrove > Enter time shift value:\n"
     "             ", "-c", "Command cancelled\n"),
    (("Process", "Scale..."), PROMPT + "Process: Scale...  Arguments: time-stretch freq.exponent gain-compand\n"
     "Arguments: ", "-c", "Command cancelled\n"),
    (("Process", "Retro..."), PROMPT + RETRO, "x", ""),
    (("Process", "Envelope..."), PROMPT + "Enter SDIF Spectral Envelope file name:\nlumentrove> ", "-c",
     "operation cancelled\n"),
    (("Process", "Envelope..."), PROMPT + "Enter SDIF Spectral Envelope file name:\nlumentrove> ", "none.sdif",
     'none.sdif\nCan\'t open file "none.sdif"\nNot implemented yet...\n'),
    (("Edit", "Generate", "Replicate..."), PROMPT + "Replicate selected partials...\t Enter: <destination_time> "
     "(-1 = @end)\n\t", "-c", "Command cancelled\n"),
    (("Edit", "Generate", "Harmonics..."), PROMPT + "Generate artificial harmonics...\t Enter: <number>, <type>, "
     "<order>, <amp.decay>\n       <type>: a = all, e = even, o = odd, p = prime harmonics\n", "-c",
     "Command cancelled\n"),
    (("Edit", "Generate", "Arbitrary..."), PROMPT + ARBITRARY + "Enter: <freq_mult1> <freq_mult2> ...[c|r|q|e|b]\n\t",
     "\n-c", "Command cancelled\n"),
    (("Export", "SPEAR", "All..."), PROMPT + "Export: SPEAR -all partials\t Lumentrove > Export all partials to SPEAR "
     "file\nEnter file name: \n" + " " * 17, "-c", "Command cancelled\n"),
]


def test_dialogues_that_cancel_or_refuse_leave_the_table_as_it_was(run_app, display, workdir):
    child, win, pop, _ = start(run_app, display, workdir, "bell.txt", "-fb")
    export_spear_all(pop, child, "before.txt")
    say(child, "Lumentrove > done\n")
    for path, words, answer, then in UNCHANGED:
        pop.choose(*path)
        child.expect_exact(words.replace("\n", "\r\n"))
        assert child.before == "", (path, child.before)
        if answer is not None:
            child.send(answer + "\n")
            child.expect_exact((answer + "\n" + then).replace("\n", "\r\n"))
            assert child.before == "", (path, child.before)
    export_spear_all(pop, child, "after.txt")
    say(child, "Lumentrove > done\n")
    assert open(os.path.join(workdir, "after.txt")).read() == open(os.path.join(workdir, "before.txt")).read()
    quit_with_status_0(pop, child)


def plot_area(shot, win):
    w, _, px = shot
    return [px[3 * (y * w + win.left):3 * (y * w + win.left + SIZE)] for y in range(win.top, win.top + SIZE)]


def test_view_labels_axes_and_flat_twice_restoring_the_turned_view(run_app, display, workdir):
    # The View menu as built at start-up for the flat, breakpoint, logarithmic view: "3-D", "Lin Freq", "Contours".
    child, win, pop, _ = start(run_app, display, workdir, "bell.txt", "-fbl")
    built, built_shot = look(pop, child, "View")
    assert built.rows == 4
    # View > Axes hides the axes and shows them again.
    shown = win.settle()
    choose(pop, child, ("View", "Axes"), "View: Axes  ")
    assert not find_colour(win.settle(), *win.at(0, 0.5), AXIS, tol=20, reach=2)
    choose(pop, child, ("View", "Axes"), "View: Axes  ")
    assert plot_area(win.settle(), win) == plot_area(shown, win)
    quit_with_status_0(pop, child)

    child, win, pop, _ = start(run_app, display, workdir, "bell.txt")
    turned = win.drag(["alt"], 200, 200, 80, 40)
    assert not find_colour(turned, *win.at(0, 0.5), AXIS, tol=20, reach=1)
    perspective, perspective_shot = look(pop, child, "View")
    assert perspective.rows == 3

    # Into the same view by the menu: the same labels as a start in it, one fourth entry, and the plot face-on.
    choose(pop, child, ("View", "Flat"), "View: Flat\n")
    choose(pop, child, ("View", "Breakpoints"), "View: Breakpoints\t ")
    choose(pop, child, ("View", "Log Freq"), "1\tView: Log Frequency\n")
    box, shot = look(pop, child, "View")
    assert box.crop(shot) == built.crop(built_shot)
    assert find_colour(win.settle(), *win.at(0, 0.5), AXIS, tol=20, reach=1)

    # And back: the perspective labels and the turned view as they were.
    choose(pop, child, ("View", "3-D"), "View: Perspective\n")
    choose(pop, child, ("View", "Lin Freq"), "0\tView: Lin Frequency\n")
    box, shot = look(pop, child, "View")
    assert box.crop(shot) == perspective.crop(perspective_shot)
    assert plot_area(win.settle(), win) == plot_area(turned, win)
    quit_with_status_0(pop, child)


@pytest.mark.sound
def test_synth_forms_by_modifier_play_and_the_selected_render(run_app, display, workdir, bell):
    child, win, pop, _ = start(run_app, display, workdir, "bell.txt")
    frames = sound_frames(bell)
    synth = PROMPT + "Synth: All... "
    name = "Enter the audio file name (no extension): "
    pop.choose("Synth", "All...")
    say(child, synth + "Synthesize AIFF audio file from all partials: " + name)
    child.send("-c\n")
    say(child, "Command cancelled\n")
    pop.choose("Synth", "All...")
    say(child, synth + "Synthesize AIFF audio file from all partials: " + name)
    child.send("tone\n")
    child.expect(r"zgen\.floatmax = (\S+)\r\n", timeout=120)
    factor = child.match.group(1)
    say(child, "//\ts_DONE!", timeout=120)
    tone = os.path.join(workdir, "tone.AIFF")
    # Play > All renders the same sound, for the player instead of a file.
    pop.choose("Play", "All")
    say(child, "Play All Partials partials: 82, %f s\n" % f32(max(p[-1][0] for p in bell["table"])),
        "zgen.floatmax = %s\n" % factor)

    # With Shift held the debug renderer writes the sound and keeps its floating-point file.
    pop.choose("Synth", "All...", mods=("shift",))
    say(child, "SHIFT\n" + synth + "Synthesize AIFF file all parts. debug w. fp file: " + name)
    child.send("debug\n")
    say(child, "//Additive oscillator-bank synthesizer:debug\n", "//\ts_DONE!", timeout=120)
    assert sox_info(os.path.join(workdir, "debug.AIFF")) == (44100, 1, "16-bit", frames)
    assert os.path.getsize(os.path.join(workdir, "debug.fp")) == 4 * frames
    assert not os.path.exists(os.path.join(workdir, "tone.fp"))

    # Every breakpoint selected by a sweep: the selected render is the whole render.
    select_everything(pop, child)
    pop.choose("Synth", "Selected...")
    say(child, "Synth: Selected...\t Synthesize AIFF audio file from select partials: " + name)
    child.send("selected\n")
    say(child, "//\ts_DONE!", timeout=120)
    with open(tone, "rb") as a, open(os.path.join(workdir, "selected.AIFF"), "rb") as b:
        assert a.read() == b.read()
    pop.choose("Play", "Selected")
    say(child, "Play select partials: ")
    # With Ctrl the debug renderer writes the sound and removes its floating-point file.
    pop.choose("Synth", "Selected...", mods=("ctrl",))
    say(child, "CTRL\nSynth: Selected...\t Synthesize AIFF file select parts. debug mode: " + name)
    child.send("removed\n")
    say(child, "//Removing floating-point file...", "//\ts_DONE!", timeout=120)
    assert sox_info(os.path.join(workdir, "removed.AIFF")) == (44100, 1, "16-bit", frames)
    assert not os.path.exists(os.path.join(workdir, "removed.fp"))
    quit_with_status_0(pop, child)
