// The live bank's oscillators of one block, laid out for the lanes of vectors: what the bank's sine renders.
#pragma once

#include <array>
#include <cstdint>

#include "core/table.h"

// One oscillator of a block: its phase (in [0, len)) and the ramps of its amplitude and frequency across the block.
struct SineRamp {
    std::int32_t phase = 0;
    float amp = 0, amp_step = 0;    // amplitude at frame 0, added per frame
    float freq = 0, freq_step = 0;  // frequency at frame 0 (Hz, table entries per frame), added per frame
};

// The oscillators of one block whose steps stay within one period, one array per field so that consecutive
// oscillators fill the lanes of a vector. The still ones (steady frequency and amplitude) fill the slots from the
// front, the others from the back, so that each kind renders in whole groups of its own; the slots between the
// two runs are padding. Audio-thread scratch: filled by `add`, rendered by add_sine_bank.
struct SineBank {
    static constexpr int kLanes = 16;  // the widest vectors' lanes: the bank renders whole groups of them
    static constexpr int kSlots = kMaxLiveCandidates + 2 * kLanes;  // room for each run's padding lanes
    static_assert(kSlots % kLanes == 0);
    int still = 0;   // slots [0, still)
    int moving = 0;  // slots [kSlots - moving, kSlots)
    alignas(64) std::array<std::int32_t, kSlots> phase{};
    alignas(64) std::array<float, kSlots> amp{}, amp_step{}, freq{}, freq_step{};
    void clear() { still = moving = 0; }
    // Places the oscillator and returns its slot (at most kMaxLiveCandidates oscillators per block).
    int add(const SineRamp& o) {
        const int slot = o.amp_step == 0 && o.freq_step == 0 ? still++ : kSlots - ++moving;
        const auto i = static_cast<std::size_t>(slot);
        phase[i] = o.phase;
        amp[i] = o.amp;
        amp_step[i] = o.amp_step;
        freq[i] = o.freq;
        freq_step[i] = o.freq_step;
        return slot;
    }
    // The slots in use, still ones first.
    template <class Fn>
    void for_each_slot(Fn&& fn) const {
        for (int i = 0; i < still; ++i) fn(i);
        for (int i = kSlots - moving; i < kSlots; ++i) fn(i);
    }
};
