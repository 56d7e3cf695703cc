// Start-up and release of everything that sounds: the two live generators, MIDI, the sine table and the
// float-buffer player.
#pragma once

// In this order: the cursor generator, the zone generator, the sine table for R, the float-buffer player, the
// first play model, and MIDI (bound to the cursor generator) last, since its thread reads all of these. Any
// failing step ends the program.
void start_live_sound();
// Releases the player's unit, MIDI, then both generators' units, where they exist; safe to call again. The
// streams and MIDI inputs are closed first, side by side (close_sound_for_exit).
void cleanupAudioMIDI();
// Closes every open stream and MIDI input at once, all within one set-up limit: a server that does not answer
// delays the end of the program by that limit once, not once per stream. Frees nothing other threads may hold.
void close_sound_for_exit();
