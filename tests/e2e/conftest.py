"""Shared fixtures for end-to-end tests: the real binary, a private X server, a private JACK server, and a console
driven by pexpect."""
import os
import uuid
import shutil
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


@pytest.fixture(scope="session")
def jack_server():
    """A private JACK server with the dummy driver (44.1 kHz, 512-frame periods) for the whole session; yields the
    environment that points clients at it. Its name is unique, so the plain and sanitized suites and other runs
    on the machine never share one. The program needs it: without an audio server it ends at start-up."""
    name = f"lumentrove-{os.getpid()}-{uuid.uuid4().hex[:8]}"
    env = dict(os.environ, JACK_DEFAULT_SERVER=name, JACK_NO_START_SERVER="1")
    proc = subprocess.Popen(["jackd", "--no-realtime", "-n", name, "-d", "dummy", "-r", "44100", "-p", "512"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    ready = subprocess.run(["jack_wait", "-w", "-t", "10"], env=env, capture_output=True, text=True)
    if proc.poll() is not None or "available" not in ready.stdout:
        proc.kill()
        raise RuntimeError("jackd did not start")
    yield {"JACK_DEFAULT_SERVER": name, "JACK_NO_START_SERVER": "1"}
    proc.terminate()
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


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
        e["LUMENTROVE_WINDOW_SIZE"] = "450x450"  # the size the pixel tests measure in; "" for the screen's
        e.update(jack)
        if env:
            e.update(env)
        child = pexpect.spawn(program, list(args), cwd=cwd or workdir, env=e, encoding="utf-8",
                              timeout=30, dimensions=(50, 200))
        children.append(child)
        return child

    yield start
    for c in children:
        if c.isalive():
            c.terminate(force=True)


@pytest.fixture
def run_app(display, workdir, jack_server):
    """Starts the program on a pty: run_app(*args, cwd=None, env=None) returns a pexpect child."""
    yield from _spawner(BIN, "LUMENTROVE_BIN", display, workdir, jack_server)


@pytest.fixture
def run_probe(display, workdir, jack_server):
    """Starts the probe (the program with test state set before its event loop) on a pty."""
    yield from _spawner(PROBE, "LUMENTROVE_PROBE", display, workdir, jack_server)


def finish(child, timeout=30):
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


def wait_for_window(display, name, timeout=20):
    deadline = time.time() + timeout
    while time.time() < deadline:
        ids = window_ids(display, name)
        if ids:
            return ids
        time.sleep(0.2)
    return []
