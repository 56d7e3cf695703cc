// The yardstick of the live bank's gliding oscillators: a minimal kernel written by hand in vector operations, doing the
// same operations per oscillator-frame as the bank (the exact step as a product and a sum, truncated; the phase's
// wrap; the phase into a float; the polynomial; the amplitude ramp and the sum) with every constant and state in
// registers, two groups side by side, only the per-frame sums in memory, and no setup. Built, like the bank,
// without contracted multiply-adds.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "live/live_lanes.h"

namespace live_minimal {

// The gliding oscillators of one block, in lanes, already in quarter phases: what the bank has after its setup.
struct Glide {
    std::vector<std::uint32_t> phase;
    std::vector<float> freq, freq_step, amp, amp_step;
    std::uint32_t period4 = 0, exponent = 0;
    float bias = 0;
    float coef[6] = {};
};

#if defined(__clang__)
#define LM_AVX512 "avx512f,avx512vl,avx512dq,avx512bw,avx2,fma"
#else
#define LM_AVX512 "avx512f,avx512vl,avx512dq,avx512bw,avx2,fma,prefer-vector-width=512"
#endif

constexpr int kFrames = 512;

// Two groups of W lanes from `first`, all frames, their terms added into sums. Written out operation by
// operation: one vector instruction each, the multiply-adds fused.
template <int W>
__attribute__((always_inline)) inline void two_groups(const Glide& g, std::vector<std::uint32_t>& phase, int first,
                                                      typename live_lanes::Vec<W>::F* sums) {
    using F = typename live_lanes::Vec<W>::F;
    using U = typename live_lanes::Vec<W>::U;
    using I = typename live_lanes::Vec<W>::I;
    using live_lanes::load;
    auto fma = [](F a, F b, F c) __attribute__((always_inline)) { return live_lanes::mul_add<W, true>(a, b, c); };
    const F c0 = F{} + g.coef[0], c1 = F{} + g.coef[1], c2 = F{} + g.coef[2], c3 = F{} + g.coef[3],
            c4 = F{} + g.coef[4], c5 = F{} + g.coef[5], bias = F{} + g.bias;
    const U p4 = U{} + g.period4, e = U{} + g.exponent;
    const auto a = static_cast<std::size_t>(first), b = static_cast<std::size_t>(first + W);
    U wa = load<U>(&phase[a]), wb = load<U>(&phase[b]);
    const F fa = load<F>(&g.freq[a]), fb = load<F>(&g.freq[b]);
    const F sa = load<F>(&g.freq_step[a]), sb = load<F>(&g.freq_step[b]);
    const F aa = load<F>(&g.amp[a]), ab = load<F>(&g.amp[b]);
    const F ra = load<F>(&g.amp_step[a]), rb = load<F>(&g.amp_step[b]);
    // The exact step (int)(freq + freq_step k) in quarter entries, added to the phase and wrapped below 4 len.
    auto advance = [&](U w, F f, F fs, F kf) __attribute__((always_inline)) {
        const U x = w + (__builtin_bit_cast(U, __builtin_convertvector(f + fs * kf, I)) << 2);
        const U less = x - p4;
        return less < x ? less : x;
    };
    // sum + sin(w) (amp0 + amp_step kf), the polynomial in pairs of terms as the bank's.
    auto add_term = [&](F sum, U w, F kf, F amp0, F amp_step) __attribute__((always_inline)) {
        const F v = __builtin_bit_cast(F, w | e) - bias;
        const F u = v * v, u2 = u * u;
        const F y = fma(u2, fma(u2, fma(u, c5, c4), fma(u, c3, c2)), fma(u, c1, c0));
        return fma(y, fma(amp_step, kf, amp0), sum);
    };
    F kf = F{};
    for (int j = 0; j < kFrames; ++j) {
        wa = advance(wa, fa, sa, kf);
        wb = advance(wb, fb, sb, kf);
        sums[j] = add_term(add_term(sums[j], wa, kf, aa, ra), wb, kf, ab, rb);
        kf += 1.0f;
    }
    std::memcpy(&phase[a], &wa, sizeof wa);
    std::memcpy(&phase[b], &wb, sizeof wb);
}

// One block of every lane (a whole number of pairs of groups) into mix[0 .. kFrames).
template <int W>
__attribute__((always_inline)) inline void block(const Glide& g, std::vector<std::uint32_t>& phase, float* mix) {
    using F = typename live_lanes::Vec<W>::F;
    alignas(64) F sums[kFrames];
    for (auto& s : sums) s = F{};
    for (int first = 0; first + 2 * W <= static_cast<int>(phase.size()); first += 2 * W)
        two_groups<W>(g, phase, first, sums);
    for (int j = 0; j < kFrames; ++j) {
        float sum = 0;
        for (int l = 0; l < W; ++l) sum += sums[j][l];
        mix[j] += sum;
    }
}

__attribute__((target("avx2,fma"))) inline void block_avx2(const Glide& g, std::vector<std::uint32_t>& phase,
                                                           float* mix) {
    block<8>(g, phase, mix);
}
__attribute__((target(LM_AVX512))) inline void block_avx512(const Glide& g, std::vector<std::uint32_t>& phase,
                                                            float* mix) {
    block<16>(g, phase, mix);
}

// The widest form the processor has, or null where it has neither (no yardstick then).
using BlockFn = void (*)(const Glide&, std::vector<std::uint32_t>&, float*);
inline BlockFn widest() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw"))
        return block_avx512;
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return block_avx2;
    return nullptr;
}

}  // namespace live_minimal
