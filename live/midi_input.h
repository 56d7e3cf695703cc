// MIDI input from every source present at start-up, delivered to midiReadProc on the program's MIDI thread.
#pragma once

#include <functional>
#include <vector>

// Opens one input per source of each MIDI service that works (JACK, then ALSA), prints "MIDI Sources: %ld\n"
// and sets omni. No MIDI service at all gives 0 sources and is not an error.
void createNFMIDI();
// Closes every input and ends the MIDI thread.
void disposeNFMIDI();
// At the end of the program: one call per MIDI input that closes it (its client on the server), to be run side
// by side with the streams' closes within one limit. Each call holds its input; the MIDI thread reads only the
// queues, and disposeNFMIDI afterwards finds the inputs gone.
std::vector<std::function<void()>> midi_closes_for_exit();
