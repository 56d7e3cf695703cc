"""Hands on the partials in a real window: sweep selection, click picks, selection and view keys, a middle-button
drag of a pick, and the shell escape."""
import time

import pytest

from conftest import data
from test_window import AXIS, GREEN, PURPLE, SIZE, UNIT, YELLOW, Window, find_colour, near, pixel, read_partials, xdo

HELP = (138, 102, 26)  # help block text (0.54, 0.4, 0.1)


def read_all_partials(path):
    """Every partial of a LISP partial list, as the program numbers them: a list of (time, freq, amp)."""
    return read_partials(path, min_points=0)


@pytest.fixture(scope="module")
def table():
    parts = read_all_partials(data("bell.pt"))
    times = [b[0] for p in parts for b in p]
    return {"parts": parts, "start": min(times), "end": max(times), "maxfreq": max(b[1] for p in parts for b in p)}


class Hands(Window):
    """The window with the plot position of a breakpoint and the gestures of these tests."""

    def __init__(self, display, child, table):
        super().__init__(display, child, "Lumentrove: ")
        self.table = table

    def plot(self, t, f):
        return (t - self.table["start"]) / (self.table["end"] - self.table["start"]), f / self.table["maxfreq"]

    def bp_at(self, p, j):
        t, f, _ = self.table["parts"][p][j]
        return self.at(*self.plot(t, f))

    def rel(self, at):
        return at[0] - self.left, at[1] - self.top

    def hover(self):
        xdo(self.display, "mousemove", "--window", self.wid, "300", "300")

    def key(self, *keys):
        self.hover()
        for k in keys:
            xdo(self.display, "key", k)

    def click(self, at, button="1"):
        x, y = self.rel(at)
        xdo(self.display, "mousemove", "--window", self.wid, str(x), str(y))
        time.sleep(0.05)
        xdo(self.display, "click", button)

    def middle_drag(self, at, dx, dy, steps=10):
        x, y = self.rel(at)
        xdo(self.display, "mousemove", "--window", self.wid, str(x), str(y))
        xdo(self.display, "mousedown", "2")
        for i in range(1, steps + 1):
            xdo(self.display, "mousemove", "--window", self.wid, str(x + dx * i // steps), str(y + dy * i // steps))
            time.sleep(0.02)
        xdo(self.display, "mouseup", "2")
        return self.settle()


def start(run_app, display, table, *options):
    child = run_app(data("bell.pt"), *options)
    # The start-up text is read as it comes, so that a long listing (option d) never holds the program up.
    child.expect_exact("Current working folder is:", timeout=60)
    return child, Hands(display, child, table)


def inside(table, t0, t1, f0, f1):
    return [(p, j) for p, part in enumerate(table["parts"]) for j, (t, f, _) in enumerate(part)
            if t0 <= t <= t1 and f0 <= f <= f1]


def test_sweep_selects_the_breakpoints_inside_it_and_alt_l_extends_left(run_app, display, table):
    child, win = start(run_app, display, table, "-fbw")  # debug mode: the sweep reports its rectangle
    # A rectangle over 0.4 to 0.6 s and 300 to 1000 Hz, swept from its lower right to its upper left.
    t0, t1, f0, f1 = 0.4, 0.6, 300, 1000
    x0, y0 = win.rel(win.at(*win.plot(t1, f0)))
    x1, y1 = win.rel(win.at(*win.plot(t0, f1)))
    shot = win.drag([], x0, y0, x1 - x0, y1 - y0)
    # Press corner first, then the release corner, in seconds and hertz: within a pixel of the rectangle.
    child.expect(r"t0 = ([\d.]+)\tf0 = ([\d.]+)\tt1 = ([\d.]+)\tf1 = ([\d.]+)")
    reported = [float(v) for v in child.match.groups()]
    pixel_t = (table["end"] - table["start"]) / UNIT
    pixel_f = table["maxfreq"] / UNIT
    for got, want, tol in zip(reported, (t1, f0, t0, f1), (pixel_t, pixel_f, pixel_t, pixel_f)):
        assert abs(got - want) <= 1.5 * tol, (reported, (t1, f0, t0, f1))
    # Well inside the rectangle every breakpoint is green; well outside none is.
    margin_t, margin_f = 0.01, 15
    caught = inside(table, t0 + margin_t, t1 - margin_t, f0 + margin_f, f1 - margin_f)
    assert len(caught) > 20
    green = sum(find_colour(shot, *win.bp_at(p, j), GREEN, tol=20, reach=0) for p, j in caught)
    assert green >= 0.9 * len(caught), (green, len(caught))
    outside = [(p, j) for p, j in inside(table, 0.05, 0.35, 1200, 4000)]
    assert not any(find_colour(shot, *win.bp_at(p, j), GREEN, tol=20, reach=0) for p, j in outside)
    # Alt+l extends each partial's selection back to its start, and only back.
    win.key("alt+l")
    child.expect_exact("Select: Left\t ")
    shot = win.settle()
    p = next(p for p, _ in caught
             if table["parts"][p][2][0] < t0 - 0.05 and table["parts"][p][-1][0] > t1 + 0.1)
    assert find_colour(shot, *win.bp_at(p, 2), GREEN, tol=20, reach=0)
    assert near(pixel(shot, *win.bp_at(p, len(table["parts"][p]) - 1)), PURPLE, 20)
    child.terminate(force=True)


def test_click_picks_yellow_and_a_second_click_makes_a_pair(run_app, display, table):
    child, win = start(run_app, display, table, "-fbd")  # d: each pick is said on the console
    # Partial 14 runs steadily near 522 Hz through the whole sound, far from any other partial.
    win.click(win.bp_at(14, 40))
    child.expect_exact("##FOUND: 14  40")
    shot = win.settle()
    assert find_colour(shot, *win.bp_at(14, 40), YELLOW, tol=20, reach=1)
    win.click(win.bp_at(14, 60))
    child.expect_exact("##FOUND: 14  60\r\n##FOUN2: 14  40")
    shot = win.settle()
    assert find_colour(shot, *win.bp_at(14, 40), YELLOW, tol=20, reach=1)
    assert find_colour(shot, *win.bp_at(14, 60), YELLOW, tol=20, reach=1)
    child.terminate(force=True)


def test_middle_drag_moves_the_picked_breakpoint(run_app, display, table):
    child, win = start(run_app, display, table, "-fbd")  # d: each pick is said on the console
    before = win.bp_at(14, 40)
    win.click(before)
    child.expect_exact("##FOUND: 14  40")
    first = win.settle()
    info = [(x, y) for y in range(SIZE - 30, SIZE - 12) for x in range(10, SIZE - 10)]
    # Thirty pixels up: the frequency (shift direction Y) follows the pointer; the time stays.
    shot = win.middle_drag(before, 0, -30)
    after = (before[0], before[1] - 30)
    assert find_colour(shot, *after, YELLOW, tol=20, reach=2)
    assert not find_colour(shot, *before, YELLOW, tol=20, reach=1)
    # The information line shows the pick's new frequency.
    changed = sum(pixel(first, win.left + x, win.top + y) != pixel(shot, win.left + x, win.top + y) for x, y in info)
    assert changed > 5
    # Clicking it where it went picks it again.
    win.click(after)
    child.expect_exact("##FOUND: 14  40\r\n")
    child.terminate(force=True)


def test_h_hides_the_help_block_and_c_the_axes(run_app, display, table):
    child, win = start(run_app, display, table, "-f")
    top = [(x, y) for y in range(8, 62) for x in range(8, SIZE - 8)]

    def help_pixels(shot):
        return sum(near(pixel(shot, win.left + x, win.top + y), HELP, 25) for x, y in top)

    shot = win.settle()
    assert help_pixels(shot) > 50
    assert find_colour(shot, *win.at(0, 0.5), AXIS, tol=20)
    win.key("h")
    shot = win.settle()
    assert help_pixels(shot) == 0
    win.key("c")
    shot = win.settle()
    assert not find_colour(shot, *win.at(0, 0.5), AXIS, tol=20)
    win.key("c", "h")
    shot = win.settle()
    assert help_pixels(shot) > 50
    assert find_colour(shot, *win.at(0, 0.5), AXIS, tol=20)
    child.terminate(force=True)


def test_escape_then_n_cancels_the_shell_and_the_window_goes_on(run_app, display, table):
    child, win = start(run_app, display, table, "-f")
    win.key("Escape")
    child.expect_exact("Launch UNIX shell? Which? ")
    child.send("n\n")
    child.expect_exact("Shell operation cancelled...")
    win.key("o")
    child.expect_exact("o|O\r\nNot implemented yet...")
    child.terminate(force=True)
