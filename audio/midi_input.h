// MIDI input from every source present at start-up, delivered to midiReadProc on the program's MIDI thread.
#pragma once

// Opens one input per source of each MIDI service that works (JACK, then ALSA), prints "MIDI Sources: %ld\n"
// and sets omni. No MIDI service at all gives 0 sources and is not an error.
void createNFMIDI();
// Closes every input and ends the MIDI thread.
void disposeNFMIDI();
// At the end of the program by a signal: closes every MIDI port (each within the set-up limit), freeing nothing.
void close_midi_for_exit();
