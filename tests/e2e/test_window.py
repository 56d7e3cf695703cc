"""The window under Xvfb: contours, picks and selection where the partials lie, and the camera drags."""
import math
import os
import re
import subprocess
import time

import pexpect
import pytest

from conftest import BIN, PROBE, data, wait_for_window

BACKGROUND = (0, 0, 25)       # clear colour (0, 0, 0.1)
AXIS = (102, 82, 59)          # axis lines (0.4, 0.32, 0.23)
YELLOW = (255, 229, 0)        # picked breakpoints (1.0, 0.9, 0.0)
GREEN = (0, 191, 0)           # selected breakpoints (0.0, 0.75, 0.0)
PURPLE = (178, 0, 76)         # unselected breakpoints (0.7, 0.0, 0.3)
SIZE = 450                    # window size at start-up
# A 450-pixel window sees 2 * 15 * tan(2.5 degrees) plot units: the unit square spans about 343.6 pixels.
UNIT = SIZE / (2 * 15 * math.tan(math.radians(2.5)))


def read_partials(path, min_points=2):
    """The breakpoints (time, freq, amp) of a LISP partial list, one list per partial of at least min_points."""
    parts, cur = [], None
    for line in open(path):
        line = line.strip()
        if line.startswith("( POINTS"):
            cur = []
        elif line.startswith(")"):
            if cur is not None and len(cur) >= min_points:
                parts.append(cur)
            cur = None
        elif cur is not None and line:
            t, f, a = (float(v) for v in line.split()[:3])
            cur.append((t, f, a))
    return parts


def x_env(display):
    return {**os.environ, "DISPLAY": display}


def screenshot(display):
    """The whole screen as (width, height, rgb bytes), taken with ImageMagick's import."""
    raw = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=x_env(display),
                         capture_output=True, check=True).stdout
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", raw)
    w, h = int(m.group(1)), int(m.group(2))
    return w, h, raw[m.end():]


def pixel(shot, x, y):
    w, _, px = shot
    i = 3 * (y * w + x)
    return tuple(px[i:i + 3])


def near(c, want, tol):
    return all(abs(a - b) <= tol for a, b in zip(c, want))


def find_colour(shot, x, y, want, tol=30, reach=2):
    """True when a pixel within `reach` of (x, y) has the colour `want`, within `tol` per channel."""
    return any(near(pixel(shot, x + dx, y + dy), want, tol)
               for dx in range(-reach, reach + 1) for dy in range(-reach, reach + 1))


def geometry(display, wid):
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], env=x_env(display),
                         capture_output=True, text=True, check=True).stdout
    g = dict(line.split("=", 1) for line in out.split())
    return int(g["X"]), int(g["Y"])


def xdo(display, *args):
    subprocess.run(["xdotool", *args], env=x_env(display), check=True)


class Window:
    """The program's window on the screen: where plot coordinates land, and its screenshots."""

    def __init__(self, display, child, title):
        self.display, self.child = display, child
        ids = wait_for_window(display, title)
        if not ids:
            try:
                child.expect(pexpect.EOF, timeout=1)
            except pexpect.TIMEOUT:
                pass
            raise AssertionError(f"the window did not appear; the program said:\n{child.before}")
        self.wid = ids[0]
        self.left, self.top = geometry(display, self.wid)
        self.shift = (0.0, 0.0)
        self.wait_drawn()

    def wait_drawn(self, timeout=60):
        """Waits until the frame shows its axis at the bottom left of the plot."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            shot = self.shot()
            if find_colour(shot, *self.at(0, 0.5), AXIS, tol=20):
                return
            time.sleep(0.2)
        raise AssertionError("the frame was not drawn")

    def shot(self):
        return screenshot(self.display)

    def settle(self, timeout=10):
        """The screen once two screenshots a moment apart agree (the last redisplay has been drawn)."""
        deadline = time.time() + timeout
        last = self.shot()
        while time.time() < deadline:
            time.sleep(0.25)
            now = self.shot()
            if now == last:
                return now
            last = now
        return last

    def at(self, x, y):
        """Screen pixel of plot point (x, y) at depth 0 in the unrotated view."""
        wx = SIZE / 2 + (x - 0.5) * UNIT + self.shift[0]
        wy = SIZE / 2 + (0.5 - y) * UNIT + self.shift[1]
        return self.left + int(wx), self.top + int(wy)

    def drag(self, mods, x0, y0, dx, dy, steps=30):
        """A left drag with modifier keys from window pixel (x0, y0) by (dx, dy), in small motion steps."""
        xdo(self.display, "mousemove", "--window", self.wid, str(x0), str(y0))
        for key in mods:
            xdo(self.display, "keydown", key)
        xdo(self.display, "mousedown", "1")
        for i in range(1, steps + 1):
            xdo(self.display, "mousemove", "--window", self.wid, str(x0 + dx * i // steps), str(y0 + dy * i // steps))
            time.sleep(0.01)
        xdo(self.display, "mouseup", "1")
        for key in reversed(mods):
            xdo(self.display, "keyup", key)
        return self.settle()


def colour_of(amp, maxamp):
    """The contour colour of an amplitude, as 8-bit values after clamping."""
    a = (amp - maxamp) / 300
    r = (a + 0.07) * 6 if a > -0.07 else 0
    g = (a + 0.45) * 1.3 if a > -0.45 else 0
    b = (a + 0.8) * 0.7
    return tuple(round(255 * min(max(c, 0), 1)) for c in (r, g, b))


@pytest.fixture(scope="module")
def bell():
    """The bell analysis, its ranges, and its loudest steady segment (partial index, breakpoint index)."""
    parts = read_partials(data("bell.pt"))
    times = [b[0] for p in parts for b in p]
    freqs = [b[1] for p in parts for b in p]
    amps = [b[2] for p in parts for b in p]
    best = max(((min(p[j][2], p[j + 1][2]), i, j) for i, p in enumerate(parts) for j in range(len(p) - 1)
                if abs(p[j][1] - p[j + 1][1]) < 3 and p[j + 1][0] - p[j][0] > 0.01))
    return {"parts": parts, "start": min(times), "end": max(times), "maxfreq": max(freqs), "minfreq": min(freqs),
            "maxamp": max(amps),
            "loud": best[1:]}


def loud_point(bell, log_axis=False):
    """Plot position and expected colour of the middle of the loudest steady segment."""
    i, j = bell["loud"]
    (t0, f0, a0), (t1, f1, a1) = bell["parts"][i][j], bell["parts"][i][j + 1]
    x = ((t0 + t1) / 2 - bell["start"]) / (bell["end"] - bell["start"])
    f = (f0 + f1) / 2
    y = f / bell["maxfreq"]
    if log_axis:  # the lowest frequency counts in whole hertz
        lo = math.floor(bell["minfreq"])
        y = math.log2(f / lo) / math.log2(bell["maxfreq"] / lo)
    c0, c1 = colour_of(a0, bell["maxamp"]), colour_of(a1, bell["maxamp"])
    return x, y, tuple((u + v) // 2 for u, v in zip(c0, c1))


@pytest.mark.parametrize("options", [[], ["-f"], ["-fl"]], ids=["3-D", "flat", "flat-log"])
def test_loud_contour_in_its_colour_where_the_partial_lies(run_app, display, bell, options):
    child = run_app(data("bell.pt"), *options)
    win = Window(display, child, "Lumentrove: ")
    shot = win.shot()
    x, y, colour = loud_point(bell, log_axis="l" in options[0] if options else False)
    assert find_colour(shot, *win.at(x, y), colour, tol=30), (win.at(x, y), colour)
    # Background inside the window, right of the plot and below the help block.
    assert near(pixel(shot, win.left + SIZE - 10, win.top + SIZE // 2), BACKGROUND, 3)
    assert near(pixel(shot, win.left + 30, win.top + 200), BACKGROUND, 3)
    child.terminate(force=True)


def test_a_partial_below_one_hertz_keeps_the_logarithmic_axis(run_app, display, workdir):
    """A SPEAR text with a partial at 0.5 Hz: the log axis runs from 0.5 Hz (not from 0 Hz, which left every
    partial at its foot), so the one at 22 Hz is drawn at log2(44) / log2(880) of the height."""
    with open(os.path.join(workdir, "slow.txt"), "w") as f:
        f.write("par-text-partials-format\npoint-type time frequency amplitude\npartials-count 3\npartials-data\n")
        for i, freq in enumerate((0.5, 22, 440)):
            f.write(f"{i} 2 0 1\n0 {freq} 0.1 1 {freq} 0.1\n")
    child = run_app("slow.txt", "-fl")
    win = Window(display, child, "Lumentrove: slow.txt")
    shot = win.settle()
    y = math.log2(44) / math.log2(880)
    colour = colour_of(-20, -20)
    assert find_colour(shot, *win.at(0.5, y), colour, tol=30), (win.at(0.5, y), colour)
    assert not find_colour(shot, *win.at(0.5, 0.02), colour, tol=30)  # nothing left at the foot but 0.5 Hz
    child.terminate(force=True)


def test_shift_drag_pans_ctrl_drag_zooms(run_app, display, bell):
    child = run_app(data("bell.pt"))
    win = Window(display, child, "Lumentrove: ")
    x, y, colour = loud_point(bell)
    # Shift + left drag right and down: the picture follows the pointer by a fraction of the motion.
    shot = win.drag(["shift"], 200, 200, 60, 30)
    moved = (58 / SIZE * UNIT, 29 / SIZE * UNIT)  # the first motion event only records the position
    assert not find_colour(shot, *win.at(0, 0.5), AXIS, tol=20, reach=1)
    win.shift = moved
    # A few pixels of slack: under load the program may see its first motion event a step later.
    assert find_colour(shot, *win.at(0, 0.5), AXIS, tol=20, reach=6)
    assert find_colour(shot, *win.at(x, y), colour, tol=30, reach=6)
    # Ctrl + left drag right: the view narrows, so the frequency axis moves out to the left.
    shot = win.drag(["ctrl"], 200, 200, 60, 0)
    assert not find_colour(shot, *win.at(0, 0.5), AXIS, tol=20, reach=3)
    child.terminate(force=True)


def test_alt_drag_turns_only_the_three_dimensional_view(run_app, display):
    for options, turns in (([], True), (["-f"], False)):
        child = run_app(data("bell.pt"), *options)
        win = Window(display, child, "Lumentrove: ")
        shot = win.drag(["alt"], 200, 200, 80, 0)
        axis_there = find_colour(shot, *win.at(0, 0.5), AXIS, tol=20, reach=1)
        assert axis_there != turns, options
        child.terminate(force=True)
        child.expect(pexpect.EOF)


def test_picks_yellow_and_selection_green(run_probe, display, bell):
    parts = bell["parts"]
    i, _ = bell["loud"]
    n = len(parts[i])
    child = run_probe(f"+selpartial={i}", f"+pick={i}:{n // 4}", "+nohelp", data("bell.pt"), "-fb")
    child.expect(r"PROBE zero=")
    win = Window(display, child, "Lumentrove: ")
    shot = win.shot()

    def where(j):
        t, f, _ = parts[i][j]
        return win.at((t - bell["start"]) / (bell["end"] - bell["start"]), f / bell["maxfreq"])

    assert find_colour(shot, *where(n // 4), YELLOW, tol=20, reach=1)
    assert find_colour(shot, *where(n // 2), GREEN, tol=20, reach=1)
    assert not find_colour(shot, *where(n // 2), PURPLE, tol=20, reach=0)
    # Another partial's breakpoints stay purple.
    other = 0 if i != 0 else 1
    t, f, _ = parts[other][len(parts[other]) // 2]
    at = win.at((t - bell["start"]) / (bell["end"] - bell["start"]), f / bell["maxfreq"])
    assert find_colour(shot, *at, PURPLE, tol=20, reach=1)
    child.terminate(force=True)


def test_player_cursor_and_midi_frame_from_their_state(run_probe, display, bell):
    child = run_probe("+buffer=0.5", "+midi", data("bell.pt"), "-f")
    child.expect(r"PROBE zero=")
    win = Window(display, child, "Lumentrove: ")
    shot = win.settle()
    x = (0.5 - bell["start"]) / (bell["end"] - bell["start"])
    cursor = (46, 102, 51)  # (0.18, 0.4, 0.2)
    hits = sum(find_colour(shot, *win.at(x, k / 20), cursor, tol=12, reach=1) for k in range(1, 20))
    assert hits >= 15, hits  # contours drawn earlier hide it where they cross
    # The MIDI frame runs down the window's right edge.
    frame = (0, 0, 178)  # (0.0, 0.0, 0.7)
    assert find_colour(shot, win.left + SIZE - 1, win.top + SIZE // 2, frame, tol=12, reach=1)
    child.terminate(force=True)


def test_absurd_ranges_still_draw_the_frame(run_app, display, workdir):
    """A hundred million seconds and half a gigahertz: the axes are ticked on wider steps, so the frame appears as
    for any analysis."""
    path = os.path.join(workdir, "absurd.pt")
    with open(path, "w") as f:
        f.write("( PARTIALS 2\n( POINTS 3\n0 100 -10\n5e7 200 -20\n1e8 300 -30\n)\n"
                "( POINTS 2\n0 5e8 -100\n1e8 4e8 -20\n)\n)\n")
    child = run_app(path)
    win = Window(display, child, "Lumentrove: ")
    # The time axis runs along the bottom of the plot, its ticks spread over the whole range.
    shot = win.shot()
    assert find_colour(shot, *win.at(0.5, 0), AXIS, tol=20, reach=2)
    assert find_colour(shot, *win.at(0.98, 0), AXIS, tol=20, reach=2)
    child.terminate(force=True)
