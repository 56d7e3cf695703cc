// The live banks' sine of an integer phase: sin(2 pi p / len) evaluated by a polynomial rather than read from
// the table, for many oscillators side by side, with the processor's widest vectors where it has them.
#pragma once

#include <cstdint>

#include "core/sysinfo.h"
#include "core/table.h"
#include "live/sine_bank.h"

// Adds the terms of the bank's oscillators into mix[0 .. n): before frame k each phase moves on by its step
// (int)(freq + freq_step * k), which must lie in [0, len), and frame k receives sin(2 pi phase / len) *
// (amp + amp_step * k) of each oscillator. The phases are exactly those of a frame-by-frame loop; the sines are
// within 5e-6 of the true ones and the sums may round differently. Leaves each phase after the block in
// `phase`; allocates nothing.
void add_sine_bank(float* mix, SineBank& bank, std::uint32_t n, int len);
// The widest vectors the bank may use, the processor's widest by default: tests run the narrower ones. Set
// before any stream starts.
void limit_live_vectors(RenderVectors widest);
// One oscillator whose steps may lie anywhere (negative, or a period or more): the phase is reduced into
// [0, len) at every frame. Returns the phase after the block.
int add_sine_any(float* mix, const SineRamp& osc, std::uint32_t n, int len);
