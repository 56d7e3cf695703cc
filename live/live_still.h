// The live bank's still oscillators (steady frequency and amplitude): a recurrence restarted from the polynomial.
// Included only by live_sine.cpp (see live_lanes.h).
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "live/live_lanes.h"
#include "live/sine_bank.h"

namespace live_lanes {

// Frames of a still oscillator (steady step and amplitude) between restarts from the polynomial.
constexpr std::uint32_t kRun = 32;

// Still oscillators: the sine of a steady step w is the second-order recurrence s(k+1) = 2 cos(w) s(k) - s(k-1),
// run in its difference form d(k+1) = d(k) - eps s(k), s(k+1) = s(k) + d(k+1), eps = 4 sin^2(w / 2): eps keeps
// its relative precision for small steps, where 2 cos(w) would round away most of the frequency. The form drifts
// where w nears half a period, so a lane whose step lies nearer half a period than a whole one runs the sequence
// with every other frame negated, whose step lies within a quarter period of zero, and negates those frames back.
// Every kRun frames each lane restarts from the polynomial's s and d = 2 sin(w / 2) cos(phase - w / 2), which
// keeps it within 3e-6 of the true sine (the table's step is 1.4e-4 at 44.1 kHz, 3.3e-5 at 192 kHz). G groups
// run side by side so that the chains of their frames overlap.
template <int W, bool kFma, int G>
__attribute__((always_inline)) inline void still_groups(typename Vec<W>::F* sums, SineBank& b, int first,
                                                        std::uint32_t frames, const PhaseScale& s) {
    using F = typename Vec<W>::F;
    using U = typename Vec<W>::U;
    using I = typename Vec<W>::I;
    using D = typename Vec<W>::D;
    const std::uint32_t len = s.period4 / 4;
    F unit[kTerms];
    for (int t = 0; t < kTerms; ++t) unit[t] = F{} + s.coef[t];
    U phase[G], run_step[G], cos_offset[G], flip[G];
    F neg_eps[G], amp[G], amp2h[G];
    for (int g = 0; g < G; ++g) {
        const auto i = static_cast<std::size_t>(first + g * W);
        const U w = load<U>(&b.phase[i]);
        const U step = __builtin_bit_cast(U, __builtin_convertvector(load<F>(&b.freq[i]), I)) << 2;
        const I far = (step - (len + 1)) < 2 * len - 1;  // nearer half a period than a whole one
        const U e_u = far ? wrap(step + 2 * len, s.period4) : step;
        const I e = __builtin_bit_cast(I, e_u) - ((e_u > 2 * len) & static_cast<std::int32_t>(s.period4));
        // sin(w / 2) for |w / 2| <= pi / 4 in double precision, so that eps is rounded once: its relative error
        // is the drift of the frequency per frame.
        const D x = __builtin_convertvector(e, D) * (kTwoPi / 2 / s.period4);
        const D x2 = x * x;
        const D h = x * (1 + x2 * (-1.0 / 6 + x2 * (1.0 / 120 + x2 * (-1.0 / 5040 + x2 * (1.0 / 362880 +
                                                                                          x2 * (-1.0 / 39916800))))));
        neg_eps[g] = __builtin_convertvector(-4 * h * h, F);
        amp[g] = load<F>(&b.amp[i]);
        amp2h[g] = amp[g] * __builtin_convertvector(h + h, F);
        cos_offset[g] = len - __builtin_bit_cast(U, e >> 1);  // cos(x) = sin(x + len / 4), back by w / 2
        flip[g] = __builtin_bit_cast(U, far) & 0x80000000u;
        phase[g] = wrap(w + step, s.period4);  // frame 0's
        run_step[g] = times<W>(step, kRun, s.period4);
        const U after = wrap(w + times<W>(step, frames, s.period4), s.period4);
        std::memcpy(&b.phase[i], &after, sizeof after);
    }
    F sv[G], dv[G];
    auto sum_into = [&](std::uint32_t j, auto odd) __attribute__((always_inline)) {
        F x[G];
#pragma GCC unroll 16
        for (int g = 0; g < G; ++g) {
            if constexpr (decltype(odd)::value)
                x[g] = __builtin_bit_cast(F, __builtin_bit_cast(U, sv[g]) ^ flip[g]);
            else
                x[g] = sv[g];
        }
        sums[j] += tree_sum<0, G>(x);
    };
    auto frame = [&](std::uint32_t j, auto odd) __attribute__((always_inline)) {
#pragma GCC unroll 16
        for (int g = 0; g < G; ++g) {
            dv[g] = mul_add<W, kFma>(neg_eps[g], sv[g], dv[g]);
            sv[g] += dv[g];
        }
        sum_into(j, odd);
    };
    for (std::uint32_t j0 = 0; j0 < frames; j0 += kRun) {
        const std::uint32_t run = frames - j0 < kRun ? frames - j0 : kRun;
#pragma GCC unroll 16
        for (int g = 0; g < G; ++g) {
            sv[g] = sine_poly<W, kFma>(phase[g], s, unit) * amp[g];
            dv[g] = sine_poly<W, kFma>(wrap(phase[g] + cos_offset[g], s.period4), s, unit) * amp2h[g];
            phase[g] = wrap(phase[g] + run_step[g], s.period4);
        }
        sum_into(j0, std::false_type{});
        std::uint32_t m = 1;
        for (; m + 2 <= run; m += 2) {
            frame(j0 + m, std::true_type{});
            frame(j0 + m + 1, std::false_type{});
        }
        if (m < run) frame(j0 + m, std::true_type{});
    }
}

// The still groups [0, groups) in runs of G, the rest in one smaller run.
template <int W, bool kFma, int G>
__attribute__((always_inline)) inline void still_bank(typename Vec<W>::F* sums, SineBank& b, int groups,
                                                      std::uint32_t frames, const PhaseScale& s) {
    int g = 0;
    for (; g + G <= groups; g += G) still_groups<W, kFma, G>(sums, b, g * W, frames, s);
    if constexpr (G > 1) {
        if (g < groups) {
            const int rest = groups - g;
            // Falls to the run of exactly `rest` groups.
            [&]<int... K>(std::integer_sequence<int, K...>) __attribute__((always_inline)) {
                ((rest == K + 1 ? still_groups<W, kFma, K + 1>(sums, b, g * W, frames, s) : void()), ...);
            }(std::make_integer_sequence<int, G - 1>{});
        }
    }
}

// Runs of still groups side by side, as many as the registers hold.
template <int W>
constexpr int kStillRun = W == 16 ? 8 : 6;

}  // namespace live_lanes
