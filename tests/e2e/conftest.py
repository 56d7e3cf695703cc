"""Shared fixtures for end-to-end tests: the real binary, a private X server, a private JACK server, and a console
driven by pexpect."""
import glob
import os
import uuid
import shutil
import signal
import subprocess
import tempfile
import time

import pexpect
import pytest

BIN = os.environ.get("LUMENTROVE_BIN", "")
PROBE = os.environ.get("LUMENTROVE_PROBE", "")
DATA = os.environ.get("TEST_DATA_DIR", os.path.join(os.path.dirname(__file__), "..", "data"))


def data(name):
    return os.path.join(DATA, name)


@pytest.fixture(scope="session")
def display():
    """A private Xvfb server for the whole test session; yields its DISPLAY value."""
    yield from xvfb("1024x768")


def xvfb(screen):
    """Starts a private Xvfb server with one screen of the given size ("WxH"); yields its DISPLAY value. Xvfb
    chooses a free display number itself and reports it, so concurrent test runs never share a server; -noreset
    keeps it from resetting (and refusing connections meanwhile) each time the last program of a test has gone."""
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{screen}x24", "-nolisten", "tcp", "-noreset"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_end,))
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as f:
        while not number.endswith(b"\n"):
            chunk = f.read(1)
            if not chunk:
                break
            number += chunk
    if proc.poll() is not None or not number.strip():
        raise RuntimeError("Xvfb did not start")
    yield f":{number.strip().decode()}"
    proc.terminate()
    proc.wait(timeout=10)


class JackServer:
    """A private JACK server with the dummy driver (44.1 kHz, 512-frame periods). Its name is unique, so the plain
    and sanitized suites and other runs on the machine never share one. A server that stops answering (a client
    killed inside a JACK call, a starved machine) is noticed before the next test and replaced by a fresh one."""

    def __init__(self):
        self.proc = None
        self.env = {}
        self.restarts = 0

    def start(self):
        name = f"lumentrove-{os.getpid()}-{uuid.uuid4().hex[:8]}"
        self.env = {"JACK_DEFAULT_SERVER": name, "JACK_NO_START_SERVER": "1"}
        env = dict(os.environ, **self.env)
        self.proc = subprocess.Popen(["jackd", "--no-realtime", "-n", name, "-d", "dummy",
                                      "-r", "44100", "-p", "512"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        try:
            ready = subprocess.run(["jack_wait", "-w", "-t", "20"], env=env, capture_output=True, text=True,
                                   timeout=30)
            ok = self.proc.poll() is None and "available" in ready.stdout
        except subprocess.TimeoutExpired:
            ok = False
        if not ok:
            self.stop()
            raise RuntimeError("jackd did not start")

    def answers(self):
        """True when a new client can open on the server and list its ports in time."""
        if self.proc is None or self.proc.poll() is not None:
            return False
        try:
            r = subprocess.run(["jack_lsp"], env=dict(os.environ, **self.env), capture_output=True, text=True,
                               timeout=15)
        except subprocess.TimeoutExpired:
            return False
        return r.returncode == 0 and "system:playback_1" in r.stdout

    def stop(self):
        if self.proc is None:
            return
        self.proc.terminate()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.proc = None
        # In the suite's own /dev/shm, what a dead server or a killed client left behind (the shared registry,
        # the metadata database and its locks) goes with it, so the next server starts clean.
        if os.environ.get("LUMENTROVE_PRIVATE_SHM") == "1":
            for entry in glob.glob("/dev/shm/jack*"):
                shutil.rmtree(entry, ignore_errors=True) if os.path.isdir(entry) else os.remove(entry)

    def healthy(self):
        """The server, replaced first if it no longer answers; yields the environment that points clients at it."""
        if not self.answers():
            self.stop()
            self.restarts += 1
            self.start()
        return self.env


@pytest.fixture(scope="session")
def jack_session():
    server = JackServer()
    server.start()
    yield server
    server.stop()


@pytest.fixture
def jack_server(jack_session):
    """The session's JACK server, checked (and replaced if wedged) before each test; yields the environment that
    points clients at it."""
    yield jack_session.healthy()


@pytest.fixture
def workdir():
    d = tempfile.mkdtemp(prefix="lumentrove-e2e-")
    yield d
    shutil.rmtree(d, ignore_errors=True)


def _spawner(program, name, display, workdir, jack):
    """Yields start(*args, cwd=None, env=None), which runs program on a pty and returns the pexpect child;
    every child still running at the end is killed."""
    children = []

    def start(*args, cwd=None, env=None):
        assert program, f"{name} is not set"
        e = dict(os.environ)
        e["DISPLAY"] = display
        e["HOME"] = workdir
        # A slow machine may take long to set up sound; a server that never answers is caught between tests.
        e["LUMENTROVE_AUDIO_TIMEOUT"] = "30"
        e["LUMENTROVE_WINDOW_SIZE"] = "450x450"  # the size the pixel tests measure in; "" for the screen's
        e.update(jack)
        if env:
            e.update(env)
        child = pexpect.spawn(program, list(args), cwd=cwd or workdir, env=e, encoding="utf-8",
                              timeout=90, dimensions=(50, 200))
        children.append(child)
        return child

    yield start
    # A program ended by a signal closes its sound streams first; killed at once, it would leave the JACK server
    # waiting for its clients.
    running = [c for c in children if not c.closed and c.isalive()]
    for c in running:
        c.kill(signal.SIGTERM)
    for c in running:
        try:
            c.expect(pexpect.EOF, timeout=30)
        except (pexpect.TIMEOUT, pexpect.EOF, OSError, ValueError):
            pass
        if c.isalive():
            c.terminate(force=True)


# Tests marked "sound" run the program on the suite's JACK server; the others run it with sound and MIDI off, so
# that the window, the menus and the readers never depend on a sound server.
NO_SOUND = {"LUMENTROVE_AUDIO": "none", "LUMENTROVE_MIDI": "none"}


def sound_env(request):
    if request.node.get_closest_marker("sound"):
        return request.getfixturevalue("jack_server")
    return NO_SOUND


@pytest.fixture
def run_app(request, display, workdir):
    """Starts the program on a pty: run_app(*args, cwd=None, env=None) returns a pexpect child."""
    yield from _spawner(BIN, "LUMENTROVE_BIN", display, workdir, sound_env(request))


@pytest.fixture
def run_probe(request, display, workdir):
    """Starts the probe (the program with test state set before its event loop) on a pty."""
    yield from _spawner(PROBE, "LUMENTROVE_PROBE", display, workdir, sound_env(request))


def pytest_configure(config):
    config.addinivalue_line("markers", "sound: the test plays sound through the suite's JACK server")


def finish(child, timeout=90):
    """Waits for the program to end; returns (all output, exit status)."""
    child.expect(pexpect.EOF, timeout=timeout)
    child.close()
    status = child.exitstatus if child.exitstatus is not None else -child.signalstatus
    return child.before, status


def confirm_closing(child, name):
    """Answers the closing dialogue's confirmation; checks the closing line and exit status 1."""
    child.send("y\n")
    out, status = finish(child)
    assert status == 1
    assert f'Lumentrove> Closing "{name}" and exiting...' in out


def window_ids(display, name):
    """Ids of the windows whose title matches name, through xdotool."""
    r = subprocess.run(["xdotool", "search", "--name", name], env={**os.environ, "DISPLAY": display},
                       capture_output=True, text=True)
    return r.stdout.split()


def wait_for_window(display, name, timeout=60):
    deadline = time.time() + timeout
    while time.time() < deadline:
        ids = window_ids(display, name)
        if ids:
            return ids
        time.sleep(0.2)
    return []
