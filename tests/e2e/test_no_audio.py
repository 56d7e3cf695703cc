"""Without sound: a machine with no audio server or card, and an audio server that takes calls and never answers.
The program says once that sound is off, opens its window and does everything but play."""
import os
import signal
import time

import pytest

from conftest import JackServer, finish
from test_window import xdo
from test_menu import PROMPT, bell, export_spear_all, quit_with_status_0, say, select_everything, sound_frames, \
    sox_info, sox_peak, spear_text, start

pytestmark = pytest.mark.sound

# No JACK server by that name, no PulseAudio server at that address; the test machines have no ALSA card.
NO_SERVERS = {"JACK_DEFAULT_SERVER": "lumentrove-none-here", "PULSE_SERVER": "unix:/nonexistent/pulse"}


def press(win, key):
    xdo(win.display, "mousemove", "--window", win.wid, "200", "200")
    xdo(win.display, "key", key)


@pytest.mark.skipif(os.path.exists("/dev/snd"), reason="this machine has a sound card")
def test_without_any_audio_device_everything_but_playing_works(run_app, display, workdir, bell):
    child, win, pop, _ = start(run_app, display, workdir, "bell.txt", env=NO_SERVERS)
    text = child.set_up_text
    off = ("can't get output unit: tried JACK: no server running, PulseAudio: no server running, "
           "ALSA: no sound card; sound is off")
    assert text.count("can't get output unit") == 1 and off in text
    for noise in ("ALSA lib", "Jack", "jack server", "RtApi", "MidiIn"):
        assert noise not in text

    # An edit and an export.
    select_everything(pop, child)
    export_spear_all(pop, child, "all.txt")
    say(child, "Lumentrove > done\n")
    assert len(spear_text(os.path.join(workdir, "all.txt"))[1]) == 82

    # Offline rendering writes the whole sound.
    pop.choose("Synth", "All...")
    say(child, PROMPT + "Synth: All... Synthesize AIFF audio file from all partials: ",
        "Enter the audio file name (no extension): ")
    child.send("tone\n")
    say(child, "//\ts_DONE!", timeout=120)
    tone = os.path.join(workdir, "tone.AIFF")
    assert sox_info(tone) == (44100, 1, "16-bit", sound_frames(bell))
    assert 0.5 < sox_peak(tone) <= 1.0

    # Every way of playing says there is no sound and starts nothing.
    press(win, "shift+space")
    say(child, "No audio output: sound is off\n")
    pop.choose("Play", "All")
    say(child, "No audio output: sound is off\n")
    press(win, "space")
    say(child, "No audio output: sound is off\n")
    quit_with_status_0(pop, child)


def test_a_server_that_never_answers_costs_the_set_up_limit_once(run_app, display, workdir):
    stuck = JackServer()
    stuck.start()
    os.kill(stuck.proc.pid, signal.SIGSTOP)
    try:
        child, win, pop, _ = start(run_app, display, workdir, "bell.txt",
                                   env={**stuck.env, "LUMENTROVE_AUDIO_TIMEOUT": "2",
                                        "PULSE_SERVER": "unix:/nonexistent/pulse"})
        text = child.set_up_text
        assert "can't get output unit: tried JACK: no answer within 2 s" in text
        assert text.count("can't get output unit") == 1
        # MIDI leaves the silent server alone instead of waiting for it again.
        assert "MIDI server did not answer" not in text
        press(win, "shift+space")
        say(child, "No audio output: sound is off\n")
        quit_with_status_0(pop, child)
    finally:
        os.kill(stuck.proc.pid, signal.SIGCONT)
        stuck.stop()


def test_an_end_by_signal_while_the_server_is_stopped_costs_the_limit_once(run_app, display, workdir):
    """Three streams and MIDI on a server that stops answering: the closes at the end run side by side, so the
    program ends one limit (4 s here) after the signal, where closing them one after another took 12 s or more."""
    server = JackServer()
    server.start()
    try:
        child, win, pop, _ = start(run_app, display, workdir, "bell.txt",
                                   env={**server.env, "LUMENTROVE_AUDIO_TIMEOUT": "4",
                                        "PULSE_SERVER": "unix:/nonexistent/pulse"})
        assert "can't get output unit" not in child.set_up_text
        os.kill(server.proc.pid, signal.SIGSTOP)
        signalled = time.monotonic()
        child.kill(signal.SIGTERM)
        _, status = finish(child, timeout=60)
        took = time.monotonic() - signalled
        assert status == -signal.SIGTERM
        assert took < 10, f"the end took {took:.1f} s"
    finally:
        os.kill(server.proc.pid, signal.SIGCONT)
        server.stop()
