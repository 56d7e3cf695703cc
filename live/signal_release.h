// The end of the program by a signal (Ctrl+C on the terminal, a kill, a closed terminal).
#pragma once

// From now on SIGINT, SIGTERM, SIGHUP and SIGQUIT end the program as they always did, but only after its sound
// streams and MIDI ports are closed, so the audio server never waits for a client that vanished. Call first in
// main, before any other thread starts: the signals are taken by one thread of their own.
void start_signal_release();

// While set (by the window program, which keeps recovery copies) an ending signal that finds unsaved changes
// first waits for the window thread to keep them, at most kSignalWaitSeconds; otherwise the program ends at once.
inline constexpr int kSignalWaitSeconds = 10;
void set_signal_waits_for_window(bool on);
// Window thread: an ending signal arrived and waits for it.
bool ending_signal_waiting();
// Window thread: done; the program goes on to end by the signal.
void release_ending_signal();
