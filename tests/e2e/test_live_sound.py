"""Live sound heard through the private JACK server: a MIDI key played into the program sounds the partials of
its moment on the cursor stream, and releasing it silences them; Shift+Space renders all partials and plays the
render on the player stream."""
import math
import os
import struct
import subprocess
import time
import uuid
import wave

import pexpect
import pytest

pytestmark = pytest.mark.sound

from conftest import data, wait_for_window

KEYS = os.environ.get("JACK_KEYS", "")
RATE = 44100


def jack_env(jack):
    return {**os.environ, **jack}


def connections(jack, port):
    out = subprocess.run(["jack_lsp", "-c", port], env=jack_env(jack), capture_output=True, text=True).stdout
    return [line.strip() for line in out.splitlines()[1:] if line.startswith(" ")]


def read_wav_channels(path):
    """The samples of each channel of a recording, as floats."""
    with wave.open(path) as w:
        frames, width, rate, channels = w.readframes(w.getnframes()), w.getsampwidth(), w.getframerate(), \
            w.getnchannels()
    assert rate == RATE
    if width == 2:
        values = [v / 32768 for v in struct.unpack(f"<{len(frames) // 2}h", frames)]
    elif width == 4:
        values = [v / 2147483648 for v in struct.unpack(f"<{len(frames) // 4}i", frames)]
    else:
        raise AssertionError(f"unexpected sample width {width}")
    return [values[c::channels] for c in range(channels)]


def read_wav(path):
    return read_wav_channels(path)[0]


def level_at(samples, freq):
    """Amplitude of the component at freq (Goertzel over the whole excerpt, Hann window)."""
    n = len(samples)
    coeff = 2 * math.cos(2 * math.pi * freq / RATE)
    s1 = s2 = 0.0
    for k, x in enumerate(samples):
        w = 0.5 - 0.5 * math.cos(2 * math.pi * k / (n - 1))
        s1, s2 = x * w + coeff * s1 - s2, s1
    power = s1 * s1 + s2 * s2 - coeff * s1 * s2
    return 2 * math.sqrt(max(power, 0)) / (n / 2)


def record(jack, port, seconds, path):
    """Starts jack_rec on port (or a list of ports, one channel each) for `seconds`; returns the process."""
    ports = [port] if isinstance(port, str) else list(port)
    return subprocess.Popen(["jack_rec", "-f", path, "-d", str(seconds), "-b", "16", *ports], env=jack_env(jack),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


STREAMS = ("lumentrove-cursor", "lumentrove-zone", "lumentrove-player")


def focus_window(display, title):
    ids = wait_for_window(display, title)
    assert ids, "the window did not appear"
    env = {**os.environ, "DISPLAY": display}
    subprocess.run(["xdotool", "search", "--name", title, "windowfocus", "--sync"], env=env)
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", ids[0]], env=env, capture_output=True,
                         text=True, check=True).stdout
    g = dict(line.split("=", 1) for line in out.split())
    subprocess.run(["xdotool", "mousemove", str(int(g["X"]) + 200), str(int(g["Y"]) + 200)], env=env, check=True)
    return env


@pytest.fixture
def keyboard(jack_server):
    """A MIDI keyboard on the JACK server, present before the program starts; send("144 60 100")."""
    assert KEYS, "JACK_KEYS is not set"
    name = f"keys-{uuid.uuid4().hex[:6]}"
    proc = pexpect.spawn(KEYS, [name], env=jack_env(jack_server), encoding="utf-8", timeout=60)
    proc.expect("ready")

    def send(message):
        proc.sendline(message)
        proc.expect("sent")

    yield send
    proc.sendline("quit")
    proc.expect(pexpect.EOF)


def test_a_midi_key_sounds_the_partials_at_its_moment_and_its_release_silences_them(
        run_app, display, jack_server, keyboard, workdir):
    child = run_app(data("two_tones.pt"))
    child.expect(r"MIDI Sources: (\d+)")
    assert int(child.match.group(1)) >= 1
    env = focus_window(display, "two_tones.pt")
    subprocess.run(["xdotool", "key", "m"], env=env, check=True)
    child.expect("MIDI: ON")

    port = "lumentrove-cursor:outport 0"
    keyboard("144 60 100")  # C4: the middle of the sound, where both partials sound
    path = os.path.join(workdir, "cursor.wav")
    rec = record(jack_server, port, 2, path)
    time.sleep(1.0)
    keyboard("128 60 0")    # note off: the generator goes on, silently
    rec.wait(timeout=60)
    samples = read_wav(path)
    assert len(samples) >= RATE

    held = samples[int(0.25 * RATE):int(0.75 * RATE)]
    # Each partial: -6 dB (0.501) times the live gain 0.2.
    for f in (440, 1000):
        assert level_at(held, f) == pytest.approx(0.1, rel=0.15), f
    assert level_at(held, 700) < 0.005
    assert max(abs(v) for v in held) == pytest.approx(0.2, rel=0.1)

    released = samples[int(1.5 * RATE):]
    assert max(abs(v) for v in released) < 1e-3

    child.sendcontrol("c")


def test_the_streams_are_open_from_start_up_on_both_playback_ports(run_app, display, jack_server, workdir):
    child = run_app(data("two_tones.pt"))
    child.expect("MIDI Sources")
    focus_window(display, "two_tones.pt")
    for stream in STREAMS:
        assert connections(jack_server, f"{stream}:outport 0") == ["system:playback_1"], stream
        assert connections(jack_server, f"{stream}:outport 1") == ["system:playback_2"], stream
    # A recorder connects to every stream before anything has played, and hears silence.
    path = os.path.join(workdir, "before.wav")
    rec = record(jack_server, [f"{s}:outport {c}" for s in STREAMS for c in (0, 1)], 1, path)
    assert rec.wait(timeout=60) == 0
    channels = read_wav_channels(path)
    assert len(channels) == 6 and len(channels[0]) >= RATE // 2
    assert max(max(abs(v) for v in ch) for ch in channels) == 0
    child.sendcontrol("c")


def test_shift_space_plays_the_render_of_all_partials_on_the_player_stream(run_app, display, jack_server, workdir):
    child = run_app(data("two_tones.pt"))
    child.expect("MIDI Sources")
    env = focus_window(display, "two_tones.pt")
    subprocess.run(["xdotool", "key", "colon"], env=env, check=True)  # loop the player, so it plays on
    subprocess.run(["xdotool", "key", "shift+space"], env=env, check=True)
    child.expect("Play All Partials ")
    if child.expect(["zgen.floatmax = ", "Not implemented yet..."], timeout=60) == 1:
        pytest.skip("the offline renderer is not in this build")
    child.expect("zgen.state = ")  # the player has started

    path = os.path.join(workdir, "player.wav")
    rec = record(jack_server, ["lumentrove-player:outport 0", "lumentrove-player:outport 1"], 2, path)
    rec.wait(timeout=60)
    left, right = read_wav_channels(path)
    assert left == right  # the same sound on both sides of a stereo output
    assert max(abs(v) for v in left) == pytest.approx(0.7, abs=0.02)
    excerpt = left[int(0.3 * RATE):int(0.8 * RATE)]
    for f in (440, 1000):
        assert level_at(excerpt, f) > 0.2, f
    assert level_at(excerpt, 700) < 0.01
    child.sendcontrol("c")


def test_alt_middle_drag_scrubs_the_partials_and_release_stops(run_app, display, jack_server, workdir):
    child = run_app(data("two_tones.pt"), "-fb")  # editing mode: flat view with breakpoints
    child.expect("MIDI Sources")
    env = focus_window(display, "two_tones.pt")
    time.sleep(0.5)  # a frame has been drawn, so window positions convert to times
    subprocess.run(["xdotool", "keydown", "alt", "mousedown", "2"], env=env, check=True)
    port = "lumentrove-cursor:outport 0"
    try:
        path = os.path.join(workdir, "scrub.wav")
        rec = record(jack_server, port, 1, path)
        rec.wait(timeout=60)
    finally:
        subprocess.run(["xdotool", "mouseup", "2", "keyup", "alt"], env=env, check=True)
    child.expect("Stop")
    samples = read_wav(path)[int(0.2 * RATE):int(0.8 * RATE)]
    for f in (440, 1000):
        assert level_at(samples, f) == pytest.approx(0.1, rel=0.15), f
    child.sendcontrol("c")
