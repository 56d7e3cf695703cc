"""The popup menu on the right mouse button, driven with xdotool and read from screenshots.

freeglut draws each menu as a grey box whose top-left corner lies at the pointer; rows are 25 pixels high and a
submenu opens to the right of its parent, level with the parent's row. Widths follow the labels, so every box's
right edge is found in a screenshot. A menu window may stay black, or be drawn shifted, until freeglut draws it
again, which it does when the highlighted row changes; and the highlight follows the pointer only once freeglut
has seen the motion. So every step waits for what it needs on the screen: a box drawn whole (moving between its
first two rows meanwhile), then the row it points at highlighted.

With POPUP_DEBUG set to a file name, the last screenshot of a wait that failed is written there (PPM)."""
import os
import time

from test_window import pixel, screenshot, xdo

FACE = (178, 178, 178)      # an entry's background
LIT = (255, 255, 255)       # the entry under the pointer, and the top and left bevel
SHADE = (128, 128, 128)     # the bottom and right bevel
ROW = 25
BEVEL = 2

VIEW = ["Axes", ("Flat", "3-D"), ("Log Freq", "Lin Freq"), ("Breakpoints", "Contours")]
SELECT = ["Left ", "Right ", "Partial ", "All ", "Partial Inverted ", "All Inverted ", "None ", "Pick..."]
# Every menu the right button reaches, by label path; each row is a label or the labels it takes by turns.
TREE = {
    (): ["Lumentrove", "View", "Edit", "Process", "Export", "Synth", "Play", "Quit"],
    ("View",): VIEW,
    ("Edit",): ["Select ", "Split", "Join", "Remove", "Extend...", "Merge", "Generate", "Undo", "Redo"],
    ("Edit", "Select "): SELECT,
    ("Edit", "Generate"): ["Replicate...", "Harmonics...", "Arbitrary..."],
    ("Process",): ["Fade", "Shift", "Scale...", "Mirror...", "Retro...", "Envelope..."],
    ("Process", "Fade"): ["In", "Out"],
    ("Process", "Shift"): ["Gain...", "Pitch...", "Time..."],
    ("Export",): ["Partials", "Cmix", "SPEAR", "SDIF", "Save", "Save As...", "Open...", "Revert..."],
    ("Export", "Partials"): ["All...", "Selected..."],
    ("Export", "Cmix"): ["All...", "Selected..."],
    ("Export", "SPEAR"): ["All...", "Selected..."],
    ("Export", "SDIF"): ["All...", "Selected...", "Binary All...", "Binary Selected..."],
    ("Synth",): ["All...", "Selected..."],
    ("Play",): ["All", "Selected", "Zone"],
}


def row_of(parent, label):
    for i, entry in enumerate(TREE[tuple(parent)]):
        if label == entry or (isinstance(entry, tuple) and label in entry):
            return i
    raise KeyError(f"{label!r} is not an entry of {parent!r}")


class Box:
    """One open menu on the screen: its left and top edge, its right edge and its number of rows."""

    def __init__(self, left, top, right, rows):
        self.left, self.top, self.right, self.rows = left, top, right, rows

    def row_top(self, i):
        return self.top + ROW * i

    def centre(self, i):
        return self.left + 12, self.top + 13 + ROW * i

    def crop(self, shot):
        """The box's pixels as rows of bytes, for comparing one menu on two screens."""
        w, _, px = shot
        return [px[3 * (y * w + self.left):3 * (y * w + self.right + 1)]
                for y in range(self.top, self.top + ROW * self.rows + 2 * BEVEL)]

    def __repr__(self):
        return f"Box(left={self.left}, top={self.top}, right={self.right}, rows={self.rows})"


class Popup:
    """Menu navigation in a Window (test_window.Window): open the main menu at a window point, walk a label path
    into submenus, click the last entry."""

    def __init__(self, win, at=(20, 60)):
        self.win, self.at = win, at

    def _move(self, x, y):
        xdo(self.win.display, "mousemove", str(x), str(y))

    def _wait(self, test, what, timeout=60):
        deadline = time.time() + timeout
        while True:
            shot = screenshot(self.win.display)
            got = test(shot)
            if got:
                return got
            if time.time() > deadline:
                if os.environ.get("POPUP_DEBUG"):
                    w, h, px = shot
                    open(os.environ["POPUP_DEBUG"], "wb").write(b"P6 %d %d 255\n" % (w, h) + px)
                raise AssertionError(f"the popup menu did not show {what}")
            time.sleep(0.1)

    def _measure(self, shot, left, top):
        """The box whose top-left corner is (left, top), when it has been drawn: the right edge is the last pixel of
        the right bevel along the top bevel, the height runs down the left bevel to the bottom bevel."""
        if pixel(shot, left + BEVEL, top + 1) not in (LIT, FACE) or pixel(shot, left, top + ROW) != LIT:
            return None
        w, h, _ = shot
        x = left + BEVEL
        while x < w - 1 and pixel(shot, x, top + BEVEL + 1) != SHADE:
            x += 1
        while x < w - 1 and pixel(shot, x + 1, top + BEVEL + 1) == SHADE:
            x += 1
        y = top + BEVEL
        while y < h - 1 and pixel(shot, left + BEVEL, y) != SHADE:
            y += 1
        if x >= w - 1 or y >= h - 1:
            return None
        return Box(left, top, x, (y - top) // ROW)

    def _lit(self, box, i):
        return lambda shot: pixel(shot, box.left + 6, box.row_top(i) + BEVEL + 2) == LIT

    def _point_at(self, box, i):
        """Moves to row i of box and waits until freeglut highlights it."""
        x, y = box.centre(i)
        self._move(x, y)
        self._move(x + 1, y)
        self._wait(self._lit(box, i), f"row {i} of {box} highlighted")

    def open(self):
        """Right-clicks at the window point and waits for the main menu; returns its Box."""
        x, y = self.win.left + self.at[0], self.win.top + self.at[1]
        self._move(x, y)
        xdo(self.win.display, "click", "3")
        return self._drawn(x, y, "the main menu")

    def _drawn(self, left, top, what):
        """Waits for the box with its top-left corner at (left, top) to be drawn whole. freeglut draws a menu
        again when its highlighted row changes, so the pointer goes between its first two rows meanwhile."""
        turn = [0]

        def drawn(shot):
            box = self._measure(shot, left, top)
            if not box:
                turn[0] ^= 1
                self._move(left + 12, top + 13 + ROW * turn[0])
            return box

        return self._wait(drawn, what)

    def walk(self, *path, into=False):
        """Opens the main menu and points at each entry of the label path in turn, opening the submenus on the
        way; with `into` the last entry is a submenu too and is opened. Returns the Box of every menu passed, the
        last one with the last entry highlighted (or, with `into`, the opened submenu)."""
        box = self.open()
        boxes = [box]
        parent = ()
        for depth, label in enumerate(path):
            i = row_of(parent, label)
            self._point_at(box, i)
            if depth == len(path) - 1 and not into:
                break
            parent = parent + (label,)
            box = self._enter(box, i, label)
            boxes.append(box)
        return boxes

    def _enter(self, parent, i, label):
        """Moves from row i of the parent box into the submenu it opened, level with that row; returns its Box."""
        left, top = parent.right + 1, parent.row_top(i)
        self._move(left + 12, top + 13)
        return self._drawn(left, top, f"the {label} menu")

    def choose(self, *path, mods=()):
        """Chooses the entry at the end of the label path with the left button, modifier keys held around the
        click."""
        self.walk(*path)
        held = []
        try:
            for key in mods:
                xdo(self.win.display, "keydown", key)
                held.append(key)
            xdo(self.win.display, "click", "1")
        finally:
            # The X server outlives the test: a key left down would reach every later test.
            for key in reversed(held):
                xdo(self.win.display, "keyup", key)

    def look(self, *path):
        """The submenu that the label path opens, as drawn: its Box and a screenshot. The menu is then closed by
        choosing the title entry, which only prints its lines on the console."""
        boxes = self.walk(*path, into=True)
        self._point_at(boxes[-1], 0)  # the highlight drawn where it will be in every look
        shot = screenshot(self.win.display)
        main = boxes[0]
        # Back to the main menu through the first submenu's top row, which lies level with a main-menu row.
        self._move(main.right - 4, boxes[1].top + 13)
        self._point_at(main, 0)
        xdo(self.win.display, "click", "1")
        return boxes[-1], shot
