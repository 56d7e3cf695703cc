// Start-up and release of everything that sounds: the two live generators, MIDI, the sine table and the
// float-buffer player.
#pragma once

// In this order: the cursor generator, the zone generator, the sine table for R, the float-buffer player, the
// first play model, and MIDI (bound to the cursor generator) last, since its thread reads all of these. Any
// failing step ends the program.
void start_live_sound();
// Releases the player's unit, MIDI, then both generators' units, where they exist; safe to call again.
void cleanupAudioMIDI();
