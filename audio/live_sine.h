// The live banks' sine of an integer phase: sin(2 pi p / len) evaluated by a polynomial rather than read from
// the table, for groups of oscillators side by side, with the processor's widest vectors where it has them.
#pragma once

#include <cstdint>

// One oscillator of a block: its phase (in [0, len)) and the ramps of its amplitude and frequency across the block.
struct SineRamp {
    std::int32_t phase = 0;
    float amp = 0, amp_step = 0;    // amplitude at frame 0, added per frame
    float freq = 0, freq_step = 0;  // frequency at frame 0 (Hz, table entries per frame), added per frame
};

constexpr int kSineGroup = 16;  // oscillators evaluated side by side

// Adds the terms of `count` (at most kSineGroup) oscillators into mix[0 .. n): before frame k each phase moves
// on by its step (int)(freq + freq_step * k), which must lie in [0, len), and frame k receives
// sin(2 pi phase / len) * (amp + amp_step * k) of each oscillator in turn, first to last, as a frame-by-frame
// loop would add them. Leaves each oscillator's phase after the block in its `phase`. Allocates nothing.
void add_sine_group(float* mix, SineRamp* osc, int count, std::uint32_t n, int len);
// One oscillator whose steps may lie anywhere (negative, or a period or more): the phase is reduced into
// [0, len) at every frame. Returns the phase after the block.
int add_sine_any(float* mix, const SineRamp& osc, std::uint32_t n, int len);
