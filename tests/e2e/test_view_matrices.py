"""The frame's matrices and plot corners, which mouse conversion uses: computed by the program, they are what GL
holds after the frame, what GL and GLU build from the same camera, and where the drawn axes meet."""
import struct
import time

import pexpect
import pytest

from conftest import data, wait_for_window
from test_window import AXIS, find_colour, geometry, screenshot, xdo

NAMES = ("vp", "mv", "proj", "glmv", "glproj", "refmv", "refproj", "zero", "one", "gluzero", "gluone")


def read_frame(child, timeout=30):
    """The next "PROBE frame" line as a dict of name -> list of floats."""
    child.expect(r"PROBE frame ([^\r\n]*)\r?\n", timeout=timeout)
    values = dict(field.split("=", 1) for field in child.match.group(1).split())
    assert set(values) == set(NAMES), values.keys()
    return {name: [float(v) for v in values[name].split(",")] for name in NAMES}


def last_frame(child, quiet=1.5):
    """The last of the frame lines printed until none has come for `quiet` seconds."""
    f = read_frame(child)
    while True:
        try:
            f = read_frame(child, timeout=quiet)
        except pexpect.TIMEOUT:
            return f


def single(x):
    """x rounded to single precision, as a GL that stores its matrices in floats keeps it."""
    return struct.unpack("f", struct.pack("f", x))[0]


def within(got, want, rel):
    scale = max(abs(v) for v in want)
    return all(abs(g - w) <= rel * scale for g, w in zip(got, want))


def check_frame(f):
    for ours, held, built in (("mv", "glmv", "refmv"), ("proj", "glproj", "refproj")):
        # Loaded, not rebuilt: GL holds the program's values, rounded only if it stores single precision.
        assert within(f[held], f[ours], 1e-9) or within(f[held], [single(v) for v in f[ours]], 1e-9), \
            (ours, f[ours], f[held])
        # The same matrix GL and GLU compute from the camera, to their single precision.
        assert within(f[built], f[ours], 1e-6), (ours, f[ours], f[built])
    for ours, glu in (("zero", "gluzero"), ("one", "gluone")):
        assert all(abs(a - b) <= 1e-4 for a, b in zip(f[ours], f[glu])), (ours, f[ours], f[glu])


def axes_meet_at_zero(display, wid, f, timeout=10):
    """True once a screenshot shows the axis colour at the window position of the plot origin."""
    left, top = geometry(display, wid)
    height = int(f["vp"][3])
    x, y = left + int(f["zero"][0]), top + int(height - f["zero"][1])
    deadline = time.time() + timeout
    while time.time() < deadline:
        if find_colour(screenshot(display), x, y, AXIS, tol=20, reach=2):
            return True
        time.sleep(0.2)
    return False


@pytest.mark.parametrize("actions,size", [
    ([], (450, 450)),
    (["+rot=20:-35"], (450, 450)),
    (["+aperture=4", "+pan=0.1:-0.05"], (450, 450)),
    (["+size=700:500", "+rot=-15:25"], (700, 500)),
], ids=["default", "turned", "zoomed-panned", "resized-turned"])
def test_computed_frame_is_the_frame_gl_draws(run_probe, display, actions, size):
    child = run_probe("+matrices", "+nohelp", "+noinfo", *actions, data("bell.pt"))
    f = read_frame(child)
    while f["vp"][2:] != list(map(float, size)):
        f = read_frame(child)
    check_frame(f)
    wid = wait_for_window(display, "Lumentrove: ")[0]
    assert axes_meet_at_zero(display, wid, f), f["zero"]
    child.terminate(force=True)


def test_frame_after_a_turning_drag(run_probe, display):
    child = run_probe("+matrices", "+nohelp", "+noinfo", data("bell.pt"))
    before = read_frame(child)
    wid = wait_for_window(display, "Lumentrove: ")[0]
    xdo(display, "mousemove", "--window", wid, "200", "200")
    xdo(display, "keydown", "alt")
    xdo(display, "mousedown", "1")
    for i in range(1, 11):
        xdo(display, "mousemove", "--window", wid, str(200 + 6 * i), str(200 - 3 * i))
        time.sleep(0.02)
    xdo(display, "mouseup", "1")
    xdo(display, "keyup", "alt")
    f = last_frame(child)
    assert f["mv"] != before["mv"]
    check_frame(f)
    assert axes_meet_at_zero(display, wid, f), f["zero"]
    child.terminate(force=True)
