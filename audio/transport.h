// The cursor and zone transports: candidate lists filled from the partials at one moment, the generators
// started, steered and stopped. Window positions are turned into times by the input layer.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "audio/live_gen.h"
#include "core/relaxed.h"
#include "core/table.h"

extern Relaxed<std::uint8_t> zloop;         // zone runs loop
extern Relaxed<std::uint8_t> STOP;          // live cursor playback was stopped by the mouse
extern std::array<float, kMaxLiveCandidates> times;  // per-partial play heads of random zone runs (s)

// Fills the first numbOfCands entries of `list` with each partial's frequency (clamped to `limit`, negative
// values made positive) and linear amplitude times live_gain at time t; a partial without a segment around t
// is inactive. With `selected_only` only segments with a selected end count, an unselected end as -100 dB.
void fill_candidates(std::vector<Candidate>& list, float t, float limit, bool selected_only);

// Modulation-wheel band: clears every breakpoint's selection, then selects the partials of the band that the
// wheel position m (0 ... 1) gives.
void wheel_band_select(float m);

// Cursor transport. Starts the cursor generator at time t (from_midi 0) or at its MIDI position (from_midi 1),
// or only refreshes its list when it plays.
void pplay(float t, int from_midi);
// Refills the cursor list at time t while the mouse drags.
void pmotion_at(float t);
// Stops the cursor generator if it plays ("Stop").
void stop();
// Refills the cursor list at the MIDI position, after the wheel band when the cursor generator's mode is set.
void mmotion();

// Zone transport. qplay: zone from start to end (unclamped, s), checked ("No zone selected"); tqplay: the zone
// given, unchecked. Both start the zone generator unless it plays.
void qplay(float start, float end);
void tqplay(float start, float end);
// The idle task of a zone run: follows the zone generator's clock, and ends or loops the run.
void qmotion();
// Halts a zone run ("  Synthesis halted @ %fs, zgAU stopped").
void zone_stop();

// Copies the players' state into what the window shows.
void publish_play_display();
