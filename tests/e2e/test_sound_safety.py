"""Sound that never takes the program down: live sound plays through the private JACK server while the user
edits the table under it, with a MIDI keyboard flooding the program with pitch bends and modulation-wheel
moves. Each run ends clean (a quit with status 0, and nothing from a sanitizer when the binary is built with
one), and the recorded stream holds no garbage: every sample finite and within what the sounding partials can
reach."""
import math
import os
import subprocess
import threading

import pytest

from conftest import finish
from test_live_sound import keyboard, read_wav  # noqa: F401 (keyboard: fixture)
from test_menu import bell, start  # noqa: F401 (bell: fixture)
from test_window import xdo

pytestmark = pytest.mark.sound

CURSOR = "lumentrove-cursor:outport 0"
PLAYER = "lumentrove-player:outport 0"
GAIN_STEP = 1.1892071  # one press of g lowers the live gain by 1.5 dB


def record32(jack, port, seconds, path):
    """jack_rec on port for `seconds`, 32-bit samples: a value that is not finite cannot hide in them."""
    return subprocess.Popen(["jack_rec", "-f", path, "-d", str(seconds), "-b", "32", port],
                            env={**os.environ, **jack}, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def expect(child, pattern, timeout=60):
    """Waits for a console pattern (regex; the flood's "mod:" lines may come between any two prints)."""
    child.expect(pattern, timeout=timeout)


def key(win, name):
    xdo(win.display, "key", name)


class Flood:
    """Pitch bends and modulation-wheel moves sent as fast as the keyboard takes them, on a thread of its own,
    until stopped; the keyboard is not used by anything else meanwhile."""

    def __init__(self, send, wheel=True):
        self.send, self.wheel, self.sent = send, wheel, 0
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)

    def run(self):
        i = 0
        while not self.stop.is_set():
            self.send(f"224 {i * 37 % 128} {i * 11 % 128}")
            if self.wheel:
                self.send(f"176 1 {i * 5 % 128}")
            self.sent += 1
            i += 1

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stop.set()
        self.thread.join(timeout=30)


def quiet_enough(win, reach, target=0.8):
    """Presses g until the live gain (0.2 at start) keeps `reach` (the stream's bound at gain 0.2) below
    target, so the recording never clips; returns the bound at the new gain."""
    presses = max(0, math.ceil(math.log(reach / target) / math.log(GAIN_STEP)))
    for _ in range(presses):
        key(win, "g")
    return reach / GAIN_STEP ** presses


def check_stream(path, bound, sounded=1e-3):
    """Every recorded sample lies within bound (a value that is not finite lands at full scale), and the
    stream did sound."""
    samples = read_wav(path)
    assert samples, "nothing was recorded"
    worst = max(abs(v) for v in samples)
    assert worst <= bound * 1.02 + 1e-4, f"a sample of {worst} beyond the reach {bound}"
    assert worst > sounded, "the stream stayed silent"


def quit_clean(pop, child, unsaved):
    """Quit through the menu (answering its question after an edit): status 0 and no sanitizer report."""
    pop.choose("Quit")
    if unsaved:
        expect(child, r"Quit with unsaved changes\? \(y/n\) ")
        child.send("y\n")
    out, status = finish(child, timeout=120)
    assert "Sanitizer" not in out, out[out.find("Sanitizer") - 200:][:3000]
    assert "Lumentrove QUIT" in out
    assert status == 0


def reach_of(table):
    """What the cursor bank can reach at the start-up gain: the sum of every partial's loudest level."""
    return 0.2 * sum(10 ** (max(a for _, _, a in p) / 20) for p in table)


def play_key(child, win, send):
    key(win, "m")
    expect(child, "MIDI: ON")
    send("144 60 100")  # the cursor stream is open from start-up: the key sounds from its next block


def test_pitch_bends_and_the_wheel_flood_while_alt7_and_remove_change_the_table(
        run_app, display, workdir, jack_server, keyboard, bell):
    child, win, pop, _ = start(run_app, display, workdir, "bell.txt", "-fb")
    bound = quiet_enough(win, reach_of(bell["table"]))
    play_key(child, win, keyboard)
    path = os.path.join(workdir, "cursor.wav")
    with Flood(keyboard) as flood:
        rec = record32(jack_server, CURSOR, 6, path)
        key(win, "alt+7")
        expect(child, "Kept every second partial; partials now: 41")
        key(win, "alt+7")
        expect(child, "Kept every second partial; partials now: 21")
        pop.choose("Edit", "Select ", "All ")
        expect(child, "Select All")
        pop.choose("Edit", "Remove")
        expect(child, "number of selections = 21")
        rec.wait(timeout=60)
    assert flood.sent > 20
    keyboard("128 60 0")
    check_stream(path, bound)
    quit_clean(pop, child, unsaved=True)


GROWTH = [
    (("Edit", "Generate", "Replicate..."), r"\(-1 = @end\)", "0.5", r"(\d+) source candidates"),
    (("Edit", "Generate", "Harmonics..."), r"<amp\.decay>", "3 a 1 c", r"New partials: (\d+)"),
    (("Edit", "Generate", "Arbitrary..."), r"\[c\|r\|q\|e\|b\]", "2 3 c", r"New partials: (\d+)"),
]


def test_a_held_key_sounds_on_while_replicate_harmonics_and_arbitrary_grow_the_table(
        run_app, display, workdir, jack_server, keyboard):
    child, win, pop, _ = start(run_app, display, workdir, "two_tones.pt", "-fb")
    # Two partials at -6 dB; every generated partial is at most as loud as its source ("c": no decay).
    key(win, "g")
    key(win, "g")
    pop.choose("Edit", "Select ", "All ")
    expect(child, "Select All")
    play_key(child, win, keyboard)
    path = os.path.join(workdir, "cursor.wav")
    count = 2
    with Flood(keyboard, wheel=False):
        rec = record32(jack_server, CURSOR, 6, path)
        for entry, prompt, answer, made in GROWTH:
            pop.choose(*entry)
            expect(child, prompt)
            child.send(answer + "\n")
            expect(child, made)
            count += int(child.match.group(1))
        rec.wait(timeout=60)
    keyboard("128 60 0")
    check_stream(path, count * 10 ** (-6 / 20) * 0.2 / GAIN_STEP ** 2)
    quit_clean(pop, child, unsaved=True)


def test_the_wheel_band_selects_while_the_window_draws_and_a_gain_lowers_the_band(
        run_app, display, workdir, jack_server, keyboard, bell):
    child, win, pop, _ = start(run_app, display, workdir, "bell.txt", "-fb")
    bound = quiet_enough(win, reach_of(bell["table"]))
    play_key(child, win, keyboard)
    key(win, "w")
    expect(child, "mod.wheel->selection: ON")
    path = os.path.join(workdir, "band.wav")
    gains = 0
    with Flood(keyboard):
        rec = record32(jack_server, CURSOR, 6, path)
        for _ in range(4):
            pop.choose("Process", "Shift", "Gain...")
            # The band may be empty at the moment the entry runs; then the entry refuses.
            if child.expect([r"Enter gain shift \(dB\):", "nothing selected"], timeout=60) == 0:
                child.send("-1\n")
                gains += 1
        rec.wait(timeout=60)
    keyboard("128 60 0")
    check_stream(path, bound)
    quit_clean(pop, child, unsaved=gains > 0)


def test_shift_space_plays_while_new_renders_replace_the_buffer(run_app, display, workdir, jack_server):
    child, win, pop, _ = start(run_app, display, workdir, "two_tones.pt")
    key(win, "colon")  # the player loops, so it plays on until paused
    key(win, "shift+space")
    expect(child, "zgen.floatmax = ", timeout=120)
    expect(child, "zgen.state = ")  # the player has started
    path = os.path.join(workdir, "player.wav")
    rec = record32(jack_server, PLAYER, 4, path)
    # Each pause hands the buffer back as the player's last block fades out; the render that follows replaces
    # (and frees) it and plays the new one.
    for _ in range(3):
        key(win, "space")
        expect(child, "Stopped at frame: ")
        expect(child, "fpAU:Stopped!")
        key(win, "shift+space")
        expect(child, "Play All Partials ")
        expect(child, "zgen.floatmax = ", timeout=120)
    rec.wait(timeout=60)
    key(win, "space")  # paused, so the window stops redrawing for the player before the menu opens
    expect(child, "fpAU:Stopped!")
    # Every render peaks at 0.7.
    check_stream(path, 0.7)
    quit_clean(pop, child, unsaved=False)
