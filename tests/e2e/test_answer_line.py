"""Dialogues answered in the window: the command and its question drawn there with an answer line that the
window's keys edit and send (echoed on the terminal), Tab completion of file names, the title's file name and
"(changed)", the first Save's proposed name, and the window manager's close button asking as Quit does."""
import ctypes
import ctypes.util
import os
import re
import time

import pexpect
import shutil

from conftest import BIN, NO_SOUND, data, finish, wait_for_window
from test_menu import QUIT_ENV
from test_window import Window
from popup import Popup
from test_desktop import titled, waiting_line_pixels
from test_menu import PROMPT, bell, lisp_levels, say, select_everything, start  # noqa: F401 (bell: a fixture)
from test_window import SIZE, xdo

GAIN = ("Process", "Shift", "Gain...")
GAIN_DIALOGUE = PROMPT + "Process: Shift:\tGain\t Lumentrove > Enter gain shift (dB):\n             "


def window_crop(shot, win):
    """The window's pixels as rows of bytes."""
    w, _, px = shot
    return [px[3 * (y * w + win.left):3 * (y * w + win.left + SIZE)] for y in range(win.top, win.top + SIZE)]


def answer_rows(shot, win):
    """The rows of the answer line, below the question."""
    return window_crop(shot, win)[88:101]


def wait_for(win, test, what, timeout=60):
    """The first screenshot for which test holds."""
    deadline = time.time() + timeout
    while True:
        shot = win.shot()
        if test(shot):
            return shot
        if time.time() > deadline:
            raise AssertionError(f"the window never showed {what}")
        time.sleep(0.1)


def type_in_window(win, text, *keys):
    """Types text into the window (nothing goes to the terminal), then presses the named keys."""
    xdo(win.display, "mousemove", "--window", win.wid, "300", "300")
    if text:
        xdo(win.display, "type", "--delay", "20", "--", text)
    for key in keys:
        xdo(win.display, "key", key)


def waiting(win):
    return wait_for(win, lambda s: waiting_line_pixels(s, win) > 50, "the waiting question")


def test_gain_typed_in_the_window_and_esc_cancels(run_app, display, workdir, bell):
    child, win, pop, _ = start(run_app, display, workdir, "bell.txt")
    select_everything(pop, child)
    plain = win.settle()
    assert waiting_line_pixels(plain, win) == 0

    # Esc sends the cancel answer; the window then looks as it did before the dialogue.
    pop.choose(*GAIN)
    say(child, GAIN_DIALOGUE)
    waiting(win)
    assert titled(display, "^Lumentrove: bell.txt \\(waiting for an answer\\)$")
    type_in_window(win, None, "Escape")
    say(child, "-c\nCommand cancelled\n")
    wait_for(win, lambda s: window_crop(s, win) == window_crop(plain, win), "the frame of before the dialogue")
    assert titled(display, "^Lumentrove: bell.txt$")

    # "-6" typed in the window shows on its answer line; Enter sends it and the terminal shows it as typed.
    pop.choose(*GAIN)
    say(child, GAIN_DIALOGUE)
    asked = waiting(win)
    type_in_window(win, "-6")
    wait_for(win, lambda s: answer_rows(s, win) != answer_rows(asked, win), "the typed answer")
    type_in_window(win, None, "Return")
    say(child, "-6\n")
    wait_for(win, lambda s: waiting_line_pixels(s, win) == 0, "the end of the question")
    assert wait_for_window(display, "^Lumentrove: bell.txt \\(changed\\)$")

    # Every level is 6 dB lower in the partial list exported now (answered on the terminal, which keeps working).
    pop.choose("Export", "Partials", "All...")
    say(child, PROMPT + "Export: Partials: All... Export All\n", "Enter file name (w/o extension): ")
    child.send("gained\n")
    say(child, "Exporting 82 partials to: gained.pt\n", "\tdone\n")
    levels = lisp_levels(os.path.join(workdir, "gained.pt"))
    assert [len(p) for p in levels] == [len(p) for p in bell["table"]]
    for got, want in zip(levels, bell["table"]):
        for a, (_, _, a0) in zip(got, want):
            assert abs(a - (a0 - 6)) <= 0.0011
    child.terminate(force=True)


def ctrl_s(win):
    xdo(win.display, "mousemove", "--window", win.wid, "300", "300")
    xdo(win.display, "key", "ctrl+s")


def test_first_save_offers_a_name_and_tab_completes_a_file_name(run_app, display, workdir):
    os.mkdir(os.path.join(workdir, "takes_of_today"))
    child, win, pop, _ = start(run_app, display, workdir, "bell.pt")
    # The first Save offers the opened file's stem with ".sdif": Enter in the window takes it.
    ctrl_s(win)
    say(child, "Export: Save\t Save\n", "Enter file name (Enter for bell.sdif): \n" + " " * 17)
    waiting(win)
    type_in_window(win, None, "Return")
    child.expect(r"Saving \d+ partials to: bell\.sdif\r\n\tdone\r\n")
    assert os.path.getsize(os.path.join(workdir, "bell.sdif")) > 0

    # Save As: Tab completes the folder's name, ".sdif" goes on a name without an extension, the title follows.
    pop.choose("Export", "Save As...")
    say(child, "Export: Save As...\t Save As\n", "Enter file name: \n" + " " * 17)
    waiting(win)
    type_in_window(win, "takes_of", "Tab")
    type_in_window(win, "bell", "Return")
    say(child, "takes_of_today/bell\n")
    child.expect(r"Saving \d+ partials to: takes_of_today/bell\.sdif\r\n\tdone\r\n")
    assert os.path.getsize(os.path.join(workdir, "takes_of_today", "bell.sdif")) > 0
    assert wait_for_window(display, "^Lumentrove: takes_of_today/bell.sdif$")
    child.terminate(force=True)


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def press_close_button(display, wid):
    """Sends the window the WM_DELETE_WINDOW message a window manager sends for its close button."""
    x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_Event)]
    x.XFlush.argtypes = x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    d = x.XOpenDisplay(display.encode())
    assert d, "no display"
    e = _Event()
    e.xclient.type = 33  # ClientMessage
    e.xclient.window = int(wid)
    e.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
    e.xclient.format = 32
    e.xclient.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
    e.xclient.data[1] = 0  # CurrentTime
    x.XSendEvent(d, int(wid), 0, 0, ctypes.byref(e))
    x.XFlush(d)
    x.XCloseDisplay(d)


def gain_on_the_terminal(pop, child):
    pop.choose(*GAIN)
    say(child, GAIN_DIALOGUE)
    child.send("-6\n")


QUESTION = "Lumentrove> Quit with unsaved changes? (y/n) "


def test_close_button_asks_with_unsaved_changes(run_app, display, workdir):
    child, win, pop, _ = start(run_app, display, workdir, "bell.txt")
    select_everything(pop, child)
    gain_on_the_terminal(pop, child)
    assert wait_for_window(display, "^Lumentrove: bell.txt \\(changed\\)$")
    # "n" keeps the program and its window, which goes on answering.
    press_close_button(display, win.wid)
    say(child, QUESTION)
    waiting(win)
    child.send("n\n")
    say(child, "Command cancelled\n")
    assert wait_for_window(display, "^Lumentrove: bell.txt \\(changed\\)$")
    assert child.isalive()
    # A second close, answered "y" in the window, ends with status 0.
    press_close_button(display, win.wid)
    say(child, QUESTION)
    waiting(win)
    type_in_window(win, "y", "Return")
    out, status = finish(child)
    assert "Lumentrove QUIT" in out
    assert status == 0


def test_close_button_without_changes_ends_at_once(run_app, display, workdir):
    child, win, pop, _ = start(run_app, display, workdir, "bell.txt")
    press_close_button(display, win.wid)
    out, status = finish(child)
    assert "Lumentrove QUIT" in out and "Quit with unsaved changes" not in out
    assert status == 0


def test_close_button_while_a_dialogue_waits_cancels_it_first(run_app, display, workdir):
    child, win, pop, _ = start(run_app, display, workdir, "bell.txt")
    select_everything(pop, child)
    gain_on_the_terminal(pop, child)
    pop.choose(*GAIN)
    say(child, GAIN_DIALOGUE)
    press_close_button(display, win.wid)
    say(child, "-c\nCommand cancelled\n", QUESTION)
    child.send("y\n")
    out, status = finish(child)
    assert "Lumentrove QUIT" in out
    assert status == 0


def test_without_a_terminal_the_window_answers(display, workdir):
    """Standard input closed, as from the desktop entry: a question still waits, is answered in the window, and
    its answer shows on the console output."""
    shutil.copy(data("bell.txt"), workdir)
    env = {**os.environ, **NO_SOUND, **QUIT_ENV, "DISPLAY": display, "HOME": workdir,
           "LUMENTROVE_WINDOW_SIZE": "450x450"}
    child = pexpect.spawn("/bin/sh", ["-c", 'exec "$0" bell.txt < /dev/null', BIN], cwd=workdir, env=env,
                          encoding="utf-8", timeout=90, dimensions=(50, 200))
    try:
        win = Window(display, child, "Lumentrove: bell.txt")
        pop = Popup(win)
        select_everything(pop, child)
        pop.choose(*GAIN)
        say(child, GAIN_DIALOGUE)
        waiting(win)
        type_in_window(win, "-6", "Return")
        say(child, "-6\n")
        assert wait_for_window(display, "^Lumentrove: bell.txt \\(changed\\)$")
        press_close_button(display, win.wid)
        say(child, QUESTION)
        waiting(win)
        type_in_window(win, "y", "Return")
        out, status = finish(child)
        assert "Lumentrove QUIT" in out and status == 0
    finally:
        if child.isalive():
            child.terminate(force=True)


def test_f2_shows_and_hides_the_console_panel(run_app, display, workdir):
    child, win, pop, _ = start(run_app, display, workdir, "bell.txt")
    plain = win.settle()
    type_in_window(win, None, "F2")
    # The panel lies over the plot below the help block, dark, with the console's last lines.
    shown = wait_for(win, lambda s: window_crop(s, win)[100:380] != window_crop(plain, win)[100:380], "the panel")
    assert waiting_line_pixels(shown, win) == 0  # no question waits
    type_in_window(win, None, "F2")
    wait_for(win, lambda s: window_crop(s, win) == window_crop(plain, win), "the frame without the panel")
    child.terminate(force=True)
