// The sound libraries' own diagnostics kept off the console, and quiet checks for the servers MIDI needs: the
// program says in its own words what is missing.
#pragma once

// Sends alsa-lib's error messages and JACK's error and information messages nowhere. Safe to call again.
void quiet_sound_libraries();
// True when a JACK server answers (a client opens and closes; no server is ever started).
bool jack_server_running();
// True when the ALSA sequencer can be opened.
bool alsa_sequencer_present();
