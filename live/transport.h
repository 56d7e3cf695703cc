// The cursor and zone transports: candidate lists filled from the partials at one moment, the generators
// started, steered and stopped. Window positions are turned into times by the input layer.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "live/live_gen.h"
#include "live/play_model.h"
#include "core/relaxed.h"
#include "core/table.h"

extern Relaxed<std::uint8_t> zloop;         // zone runs loop
extern Relaxed<std::uint8_t> STOP;          // live cursor playback was stopped by the mouse
extern std::array<float, kMaxLiveCandidates> times;  // per-partial play heads of random zone runs (s)

// Fills the first numbOfCands entries of `list` from the play model with each partial's frequency (clamped to
// `limit`, negative values made positive) and linear amplitude times live_gain at time t; a partial without a
// segment around t is inactive. With `selected_only` only segments with a selected end count, an unselected
// end as -100 dB.
void fill_candidates(const PlayModel& model, CandidateList& list, float t, float limit, bool selected_only);

// Modulation-wheel position, 0 ... 1: set by the MIDI handler, read when the cursor generator plays a band.
extern Relaxed<float> mmif;
// The band of partials [first, end) that the wheel position m (0 ... 1) selects among `count` partials.
struct WheelBand {
    int first;
    int end;
};
WheelBand wheel_band(float m, int count);
// Modulation-wheel band (window thread): clears every breakpoint's selection, then selects the partials of the
// band that the wheel position m gives.
void wheel_band_select(float m);
// Any thread: asks the window thread for the wheel band of position m (the latest request wins).
void request_wheel_band(float m);
// Window thread: applies a requested wheel band and republishes the play model; returns whether it did.
bool apply_wheel_band();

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
