// The end of the program by a signal (Ctrl+C on the terminal, a kill, a closed terminal).
#pragma once

// From now on SIGINT, SIGTERM, SIGHUP and SIGQUIT end the program as they always did, but only after its sound
// streams and MIDI ports are closed, so the audio server never waits for a client that vanished. Call first in
// main, before any other thread starts: the signals are taken by one thread of their own.
void start_signal_release();
