// The live bank's moving oscillators (gliding or fading): the polynomial at every frame. Included only by
// live_sine.cpp (see live_lanes.h).
#pragma once

#include <cstdint>
#include <cstring>

#include "live/live_lanes.h"
#include "live/sine_bank.h"

namespace live_lanes {

// Gliding oscillators, G groups side by side: a phase is a chain from frame to frame, and the polynomials of
// other groups' frames fill the time each link waits. The phase steps are computed exactly as the table loop
// computes them (live_sine.cpp is built without fused multiply-adds, and the step is written as a product and a
// sum), so the phases are the table loop's; the amplitude ramp is within a rounding of its.
template <int W, bool kFma, int G>
__attribute__((always_inline)) inline void glide_groups(typename Vec<W>::F* sums, SineBank& b, int first,
                                                        std::uint32_t k0, std::uint32_t frames,
                                                        const PhaseScale& s) {
    using F = typename Vec<W>::F;
    using U = typename Vec<W>::U;
    using I = typename Vec<W>::I;
    F c[kTerms];
    for (int t = 0; t < kTerms; ++t) c[t] = F{} + s.coef[t];
    U w[G];
    F freq[G], freq_step[G], amp0[G], amp_step[G];
#pragma GCC unroll 16
    for (int g = 0; g < G; ++g) {
        const auto i = static_cast<std::size_t>(first + g * W);
        w[g] = load<U>(&b.phase[i]);
        freq[g] = load<F>(&b.freq[i]);
        freq_step[g] = load<F>(&b.freq_step[i]);
        amp0[g] = load<F>(&b.amp[i]);
        amp_step[g] = load<F>(&b.amp_step[i]);
    }
    F kf = F{} + static_cast<float>(k0);
    for (std::uint32_t j = 0; j < frames; ++j) {
        F sum = sums[j];
#pragma GCC unroll 16
        for (int g = 0; g < G; ++g) {
            const U step = __builtin_bit_cast(U, __builtin_convertvector(freq[g] + freq_step[g] * kf, I)) << 2;
            w[g] = wrap(w[g] + step, s.period4);
            sum = mul_add<W, kFma>(sine_poly<W, kFma>(w[g], s, c), mul_add<W, kFma>(amp_step[g], kf, amp0[g]), sum);
        }
        sums[j] = sum;
        kf += 1.0f;
    }
#pragma GCC unroll 16
    for (int g = 0; g < G; ++g) std::memcpy(&b.phase[static_cast<std::size_t>(first + g * W)], &w[g], sizeof w[g]);
}

// A fading group (steady steps, amplitude ramps), frames k0 .. k0 + frames - 1, its terms added into sums[0 ..
// frames). The steps do not change, so the phases of four frames are computed from those four frames back, beside
// one another rather than in one chain.
template <int W, bool kFma>
__attribute__((always_inline)) inline void fade_group(typename Vec<W>::F* sums, SineBank& b, int first,
                                                      std::uint32_t k0, std::uint32_t frames, const PhaseScale& s) {
    using F = typename Vec<W>::F;
    using U = typename Vec<W>::U;
    using I = typename Vec<W>::I;
    const auto i = static_cast<std::size_t>(first);
    U w = load<U>(&b.phase[i]);
    const F amp0 = load<F>(&b.amp[i]), amp_step = load<F>(&b.amp_step[i]);
    F c[kTerms];
    for (int t = 0; t < kTerms; ++t) c[t] = F{} + s.coef[t];
    auto add_term = [&](U phase, F kf, std::uint32_t j) __attribute__((always_inline)) {
        sums[j] = mul_add<W, kFma>(sine_poly<W, kFma>(phase, s, c), mul_add<W, kFma>(amp_step, kf, amp0), sums[j]);
    };
    const U s1 = __builtin_bit_cast(U, __builtin_convertvector(load<F>(&b.freq[i]), I)) << 2;  // (int)(freq + 0 k)
    const U s2 = wrap(s1 + s1, s.period4), s4 = wrap(s2 + s2, s.period4);
    U w1 = wrap(w + s1, s.period4), w2 = wrap(w + s2, s.period4), w3 = wrap(w1 + s2, s.period4),
      w4 = wrap(w2 + s2, s.period4);
    F kf = F{} + static_cast<float>(k0);
    std::uint32_t j = 0;
    for (; j + 4 <= frames; j += 4) {
        add_term(w1, kf, j);
        add_term(w2, kf + 1.0f, j + 1);
        add_term(w3, kf + 2.0f, j + 2);
        add_term(w4, kf + 3.0f, j + 3);
        w = w4;
        w1 = wrap(w1 + s4, s.period4);
        w2 = wrap(w2 + s4, s.period4);
        w3 = wrap(w3 + s4, s.period4);
        w4 = wrap(w4 + s4, s.period4);
        kf += 4.0f;
    }
    for (; j < frames; ++j) {
        w = wrap(w + s1, s.period4);
        add_term(w, kf, j);
        kf += 1.0f;
    }
    std::memcpy(&b.phase[i], &w, sizeof w);
}

// Whether every one of `groups` groups from `first` on glides (every moving group that does not glide fades).
template <int W>
bool glides(const SineBank& b, int first, int groups) {
    for (int g = 0; g < groups; ++g) {
        bool any = false;
        for (int l = 0; l < W; ++l) any = any || b.freq_step[static_cast<std::size_t>(first + g * W + l)] != 0;
        if (!any) return false;
    }
    return true;
}
constexpr int kGlideRun = 2;  // gliding groups side by side: three measured no faster

}  // namespace live_lanes
