"""The program as a Linux desktop meets it: installed with make install, its version, the window's size on
screens of different sizes, amplitude shading, the window naming a question the terminal waits for, the words of
the harmonics dialogue, and the progress line of a long render."""
import math
import os
import re
import shutil
import subprocess
import time

import pexpect
import pytest

from conftest import BIN, data, finish, wait_for_window, window_ids, xvfb
from popup import Popup
from test_menu import PROMPT, QUIT_ENV, say, select_everything
from test_readers import READY
from test_startup import USAGE
from test_window import AXIS, Window, find_colour, screenshot, x_env, xdo

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
VERSION_LINE = "Lumentrove 0.89b5"


# The types the desktop entry claims: the ones the readers open, never text/plain.
CLAIMED = ["application/x-sdif", "text/x-sdif", "text/x-spear-partials", "text/x-partial-list"]


def test_desktop_types_our_analyses_by_the_mime_definitions_and_not_every_text(workdir):
    """A MIME database built from the program's definitions alone types the analyses it opens as the types its
    desktop entry claims; an ordinary text stays text/plain, which the entry does not claim."""
    packages = os.path.join(workdir, "mime", "packages")
    os.makedirs(packages)
    shutil.copy(os.path.join(SOURCE, "doc", "lumentrove-mime.xml"), packages)
    subprocess.run(["update-mime-database", os.path.join(workdir, "mime")], check=True, capture_output=True)
    with open(os.path.join(workdir, "notes.txt"), "w") as f:
        f.write("a shopping list\n")
    spear = os.path.join(workdir, "spear-partials")  # named without .txt, which names every text
    shutil.copy(data("bell.txt"), spear)
    env = {**os.environ, "XDG_DATA_HOME": workdir, "XDG_DATA_DIRS": workdir + ":/usr/share"}
    for path, kind in [(data("bell.pt"), "text/x-partial-list"), (data("lick5.sdif"), "application/x-sdif"),
                       (data("lick5.sdif.txt"), "text/x-sdif"), (spear, "text/x-spear-partials"),
                       (os.path.join(workdir, "notes.txt"), "text/plain")]:
        out = subprocess.run(["gio", "info", "-a", "standard::content-type", path], env=env, capture_output=True,
                             text=True, check=True).stdout
        assert f"standard::content-type: {kind}\n" in out, (path, out)
    assert "text/plain" not in CLAIMED


def test_version_line_and_status_0(run_app):
    out, status = finish(run_app("--version"))
    assert status == 0
    assert out.strip() == VERSION_LINE


def test_install_into_a_destdir_gives_a_working_program_manual_and_desktop_entry(workdir):
    dest = os.path.join(workdir, "pkg")
    build = os.path.dirname(os.path.abspath(BIN))
    r = subprocess.run(["cmake", "--install", build, "--prefix", "/usr"], env={**os.environ, "DESTDIR": dest},
                       capture_output=True, text=True)
    assert r.returncode == 0, r.stdout + r.stderr
    root = os.path.join(dest, "usr")
    program = os.path.join(root, "bin", "lumentrove")
    for args, words in [(["--help"], USAGE.replace("\r\n", "\n")), (["--version"], VERSION_LINE + "\n")]:
        run = subprocess.run([program, *args], capture_output=True, text=True, cwd=workdir)
        assert run.returncode == 0
        assert words in run.stdout
    entry = os.path.join(root, "share", "applications", "lumentrove.desktop")
    check = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
    assert check.returncode == 0 and check.stdout == "", check.stdout
    text = open(entry).read()
    # Dialogues are answered in the window: the program needs no terminal.
    assert "Terminal=false\n" in text and "Exec=lumentrove %f\n" in text
    assert "MimeType=" + ";".join(CLAIMED) + ";\n" in text
    # The binary SDIF type the entry claims is defined for the desktop's MIME database.
    mime = open(os.path.join(root, "share", "mime", "packages", "lumentrove.xml")).read()
    assert 'type="application/x-sdif"' in mime and 'value="SDIF"' in mime and '"*.sdif"' in mime
    page = subprocess.run(["man", "-P", "cat", "-l", os.path.join(root, "share", "man", "man1", "lumentrove.1")],
                          capture_output=True, text=True, env={**os.environ, "MANWIDTH": "100"})
    assert page.returncode == 0 and "warning" not in page.stderr, page.stderr
    for section in ["NAME", "SYNOPSIS", "OPTIONS", "MOUSE AND KEYS", "MENU", "FILES", "ENVIRONMENT", "EXIT STATUS"]:
        assert f"\n{section}\n" in page.stdout, section
    assert "LUMENTROVE_WINDOW_SIZE" in page.stdout and "--version" in page.stdout
    example = os.path.join(root, "share", "doc", "lumentrove", "examples", "bell.pt")
    assert open(example, "rb").read() == open(os.path.join(SOURCE, "examples", "bell.pt"), "rb").read()
    # The manifest lists every file once, as installed under the prefix.
    manifest = open(os.path.join(build, "install_manifest.txt")).read().split()
    assert sorted(manifest) == sorted(os.path.join("/usr", os.path.relpath(os.path.join(d, f), root))
                                      for d, _, fs in os.walk(root) for f in fs)


def test_make_install_passes_prefix_and_destdir_on(workdir):
    """make install and uninstall hand PREFIX and DESTDIR to CMake (a dry run: the real one builds a tree)."""
    r = subprocess.run(["make", "-n", "-C", SOURCE, "install", "uninstall", "PREFIX=/opt/lt", "DESTDIR=/tmp/pkg",
                        "BUILD=" + os.path.join(workdir, "b")], capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    assert "-DCMAKE_INSTALL_PREFIX=/opt/lt" in r.stdout
    assert "DESTDIR=/tmp/pkg cmake --install" in r.stdout
    assert 'rm -fv "/tmp/pkg$f"' in r.stdout


@pytest.fixture(scope="module")
def wide_display():
    yield from xvfb("1920x1080")


def window_size(display, wid):
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], env=x_env(display),
                         capture_output=True, text=True, check=True).stdout
    g = dict(line.split("=", 1) for line in out.split())
    return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])


@pytest.mark.parametrize("screen, side", [("1920x1080", 720), ("1024x768", 512)])
def test_window_opens_square_at_two_thirds_of_the_screen_with_the_scene_in_proportion(
        run_app, display, wide_display, workdir, screen, side):
    shown = wide_display if screen == "1920x1080" else display
    shutil.copy(data("bell.pt"), workdir)
    child = run_app("bell.pt", env={**QUIT_ENV, "LUMENTROVE_WINDOW_SIZE": "", "DISPLAY": shown})
    child.expect_exact(READY, timeout=60)
    ids = wait_for_window(shown, "Lumentrove: bell.pt")
    assert ids, child.before
    left, top, w, h = window_size(shown, ids[0])
    assert (w, h) == (side, side)
    # The unit square spans the same share of the window as at 450 x 450: the axes' corner and the ends of
    # both axes lie where that share puts them.
    unit = side / (2 * 15 * math.tan(math.radians(2.5)))
    at = lambda x, y: (left + int(side / 2 + (x - 0.5) * unit), top + int(side / 2 + (0.5 - y) * unit))
    for _ in range(75):
        shot = screenshot(shown)
        if all(find_colour(shot, *at(x, y), AXIS, tol=20) for x, y in [(0, 0.5), (0.5, 0), (0, 0.98), (0.98, 0)]):
            break
    else:
        raise AssertionError("the axes are not where the scene's proportions put them")
    child.terminate(force=True)


def test_unknown_harmonics_type_is_named_and_the_prompt_lists_the_types(run_app, display, workdir):
    shutil.copy(data("bell.txt"), workdir)
    child = run_app("bell.txt", env=QUIT_ENV)
    child.expect_exact(READY, timeout=60)
    win = Window(display, child, "Lumentrove: ")
    pop = Popup(win)
    select_everything(pop, child)
    pop.choose("Edit", "Generate", "Harmonics...")
    say(child, "Generate artificial harmonics...\t Enter: <number>, <type>, <order>, <amp.decay>\n"
               "       <type>: a = all, e = even, o = odd, p = prime harmonics\n")
    child.send("3 x 1 c\n")
    say(child, "Unknown harmonics type 'x': use a, e, o or p\n")
    assert "Order must be" not in child.before
    child.terminate(force=True)


LEVELS = [(1000, -6), (750, -30), (500, -60)]  # Hz, dB: the top partial sets maxamp


def grey_level(shot, win, x, y, reach=3):
    """The brightest grey pixel near plot point (x, y), or None when none is grey."""
    best = None
    px, py = win.at(x, y)
    for dy in range(-reach, reach + 1):
        r, g, b = shot_pixel(shot, px, py + dy)
        if r == g == b and r > 30 and (best is None or r > best):
            best = r
    return best


def shot_pixel(shot, x, y):
    w, _, px = shot
    i = 3 * (y * w + x)
    return tuple(px[i:i + 3])


def plot_pixels(shot, win):
    w, _, px = shot
    return [px[3 * (y * w + win.left):3 * (y * w + win.left + 450)] for y in range(win.top + 60, win.top + 420)]


def test_amplitude_shading_brightens_louder_partials_and_leaves_the_view_as_it_was_when_off(run_app, display,
                                                                                             workdir):
    with open(os.path.join(workdir, "levels.pt"), "w") as f:
        f.write(f"( PARTIALS {len(LEVELS)}\n")
        for hz, db in LEVELS:
            # The reader fades a list's first and last two points; the middle ones keep their levels.
            f.write("( POINTS 5\n" + "".join(f"{t:.1f} {hz:.1f} {db:.1f}\n" for t in (0, 0.5, 1, 1.5, 2)) + ")\n")
        f.write(")\n")
    child = run_app("levels.pt", "-f", env=QUIT_ENV)
    child.expect_exact(READY, timeout=60)
    win = Window(display, child, "Lumentrove: levels.pt")
    plain = win.settle()
    assert grey_level(plain, win, 0.5, 0.75) is None  # off at start: the level palette, no grey
    subprocess.run(["xdotool", "mousemove", "--window", win.wid, "225", "225", "key", "e"], env=x_env(display),
                   check=True)
    for _ in range(75):
        shaded = win.shot()
        loud, quiet = grey_level(shaded, win, 0.5, 0.75), grey_level(shaded, win, 0.5, 0.5)
        if loud and quiet:
            break
    else:
        raise AssertionError("the key e did not shade the contours")
    # Brightness runs linearly from maxamp - 90 dB to maxamp (-6 dB): -30 dB is 0.73, -60 dB is 0.4.
    assert loud > quiet
    assert abs(loud - 0.733 * 255) < 20 and abs(quiet - 0.4 * 255) < 20, (loud, quiet)
    subprocess.run(["xdotool", "key", "e"], env=x_env(display), check=True)
    for _ in range(75):
        if plot_pixels(win.shot(), win) == plot_pixels(plain, win):
            break
    else:
        raise AssertionError("with shading off again the view is not as it was")
    child.terminate(force=True)


HELP = (138, 102, 26)  # the help block's colour (0.54, 0.4, 0.1)


def waiting_line_pixels(shot, win):
    """Pixels of the help colour in the row below the help block and its undo line, where a waiting dialogue is
    named."""
    return sum(1 for y in range(win.top + 75, win.top + 89) for x in range(win.left, win.left + 450)
               if shot_pixel(shot, x, y) == HELP)


def titled(display, words):
    return bool(subprocess.run(["xdotool", "search", "--name", words], env=x_env(display),
                               capture_output=True, text=True).stdout.split())


def test_window_names_the_question_the_terminal_waits_for_until_it_is_answered(run_app, display, workdir):
    shutil.copy(data("bell.txt"), workdir)
    child = run_app("bell.txt", env=QUIT_ENV)
    child.expect_exact(READY, timeout=60)
    win = Window(display, child, "Lumentrove: bell.txt")
    assert waiting_line_pixels(win.settle(), win) == 0
    assert not titled(display, "waiting for an answer")
    Popup(win).choose("Export", "SPEAR", "All...")
    say(child, "Lumentrove > Export all partials to SPEAR file\nEnter file name: ")
    for _ in range(75):
        shot = win.shot()
        if waiting_line_pixels(shot, win) > 50 and titled(display, "Lumentrove: bell.txt \\(waiting for an answer\\)"):
            break
    else:
        raise AssertionError("the window does not say that the terminal waits")
    child.send("-c\n")
    say(child, "Command cancelled\n")
    for _ in range(75):
        if waiting_line_pixels(win.shot(), win) == 0 and titled(display, "^Lumentrove: bell.txt$"):
            break
    else:
        raise AssertionError("the waiting line stayed after the answer")
    child.terminate(force=True)


def long_sound(workdir, partials):
    """A minute of steady partials: a render whose length the count of partials sets."""
    with open(os.path.join(workdir, "long.pt"), "w") as f:
        f.write(f"( PARTIALS {partials}\n")
        for p in range(partials):
            f.write("( POINTS 5\n" + "".join(f"{t:.1f} {100 + p % 4000 * 5:.1f} -30.0\n" for t in (0, 15, 30, 45, 60))
                    + ")\n")
        f.write(")\n")


def play_all(display, win):
    subprocess.run(["xdotool", "mousemove", "--window", win.wid, "225", "225", "key", "shift+space"],
                   env=x_env(display), check=True)


@pytest.mark.sound
def test_long_render_shows_a_progress_line_on_a_terminal_and_none_on_a_pipe(run_app, display, jack_server, workdir):
    # The render must last more than a second however fast the machine: more partials until one does.
    partials = 1000
    while True:
        long_sound(workdir, partials)
        child = run_app("long.pt", env=QUIT_ENV)
        child.expect_exact(READY, timeout=60)
        win = Window(display, child, "Lumentrove: long.pt")
        play_all(display, win)
        child.expect(r"partials: \d+, [\d.]+ s\r\n", timeout=60)
        began = time.time()
        child.expect_exact("zgen.floatmax = ", timeout=600)
        took, during = time.time() - began, child.before
        child.terminate(force=True)
        if "Rendering: " in during or took > 3 or partials >= 64000:
            break
        partials *= 4
    assert re.search(r"\rRendering: \d+ %", during), (took, during)
    assert re.fullmatch(r"(\rRendering: \d+ % *)+\r +\r", during), during  # rewritten in place, then cleared

    for _ in range(100):  # the window of the last run has gone, so that the next one is found
        if not window_ids(display, "Lumentrove: long.pt"):
            break
        time.sleep(0.1)
    env = {**os.environ, **jack_server, **QUIT_ENV, "DISPLAY": display, "HOME": workdir,
           "LUMENTROVE_WINDOW_SIZE": "450x450"}
    proc = subprocess.Popen([BIN, "long.pt"], cwd=workdir, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    try:
        win = Window(display, None, "Lumentrove: long.pt")
        play_all(display, win)
        # Once the render has ended the window answers keys again: h takes the help block away.
        xdo(display, "key", "h")
        for _ in range(3000):
            shot = win.shot()
            if not any(shot_pixel(shot, x, y) == HELP for y in range(win.top + 10, win.top + 60)
                       for x in range(win.left, win.left + 450)):
                break
        Popup(win).choose("Quit")
        out = proc.communicate(timeout=120)[0].decode(errors="replace")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    assert "zgen.floatmax = " in out and "Lumentrove QUIT" in out, out[-1500:]
    assert "Rendering" not in out and "\r" not in out
