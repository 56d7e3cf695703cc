// The live banks' lanes: an integer phase per lane of a vector, its sine by a polynomial, and the small sums
// the bank's loops are built of. Included only by live_sine.cpp (and bench_live, for the constants of its
// yardstick), whose build options (no contracted multiply-adds,
// the vector targets of its functions) these bodies are written for.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <immintrin.h>  // declares the fused multiply-add builtins for GCC

#include "core/table.h"

namespace live_lanes {

// cos(r) on [-pi, pi] as sum kCos[i] r^(2i): the minimax polynomial of degree 10, within 7.8e-7 of the cosine in
// exact arithmetic and within 1.4e-6 of sin(2 pi p / len) as the bank evaluates it in single precision (checked
// at every phase p for periods of 11025 to 192000 entries). The table's own step between neighbours is
// 2 pi / len (1.4e-4 at 44.1 kHz, 3.3e-5 at 192 kHz), the bound the bank keeps to against the table loop.
constexpr double kCos[] = {0.99999922157278276,     -0.49999426811800346,    0.041659822208430959,
                           -0.0013858915961788532, 2.4204401525983053e-05, -2.1978883650833486e-07};
constexpr int kTerms = sizeof kCos / sizeof kCos[0];


// A lane's phase is kept in quarter entries, shifted by a quarter period: w = 4 ((p + len / 4) mod len), so that
// sin(2 pi p / len) = cos(2 pi (w - centre) / (4 len)) with the argument in [-pi, pi). Setting w as the mantissa
// of 2^(23 - shift) gives 2^(23 - shift) + w 2^-shift exactly; less `bias`, that is (w - centre) 2^-shift, and
// the polynomial in its square has the scale gamma^2 of the argument folded into its coefficients.
struct PhaseScale {
    std::uint32_t period4 = 0;  // 4 len
    std::int32_t offset = 0;    // len / 4, rounded down
    std::uint32_t exponent = 0; // float bits of 2^(23 - shift)
    float bias = 0;             // 2^(23 - shift) + centre 2^-shift
    float coef[kTerms] = {};    // kCos[i] gamma^(2i), gamma = 2 pi 2^shift / (4 len) in (1/2, 1]
};

// The lanes' constants need 4 len below 2^23 (the mantissa); longer periods take the one-oscillator path.
constexpr int kMaxLaneLen = 1 << 21;

inline PhaseScale phase_scale(int len) {
    PhaseScale s;
    s.period4 = 4u * static_cast<std::uint32_t>(len);
    s.offset = len / 4;
    const double quarters = 4.0 * len;
    int e = 0;
    std::frexp(quarters / kTwoPi, &e);
    const int shift = e - 1;  // 2^shift <= 4 len / (2 pi) < 2^(shift + 1)
    const double centre = len + 4.0 * s.offset;  // w of the sine's peak, p = len / 4
    s.exponent = static_cast<std::uint32_t>(127 + 23 - shift) << 23;
    s.bias = static_cast<float>(std::ldexp(1.0, 23 - shift) + std::ldexp(centre, -shift));
    const double gamma2 = std::pow(kTwoPi * std::ldexp(1.0, shift) / quarters, 2);
    for (int i = 0; i < kTerms; ++i) s.coef[i] = static_cast<float>(kCos[i] * std::pow(gamma2, i));
    return s;
}

template <int W>
struct Vec {
    typedef float F __attribute__((vector_size(4 * W)));
    typedef std::uint32_t U __attribute__((vector_size(4 * W)));
    typedef std::int32_t I __attribute__((vector_size(4 * W)));
    typedef double D __attribute__((vector_size(8 * W)));
};

template <class V>
__attribute__((always_inline)) inline V load(const void* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// a * b + c, fused where the processor has it: clang turns the lane loop into one instruction; GCC, which may
// not, is given the instruction (expanded inside the AVX2 or AVX-512 function the body is inlined into).
template <int W, bool kFma>
__attribute__((always_inline)) inline typename Vec<W>::F mul_add(typename Vec<W>::F a, typename Vec<W>::F b,
                                                                 typename Vec<W>::F c) {
    if constexpr (kFma) {
#if defined(__clang__)
        typename Vec<W>::F r;
        for (int l = 0; l < W; ++l) r[l] = __builtin_fmaf(a[l], b[l], c[l]);
        return r;
#else
        static_assert(W == 8 || W == 16);
        if constexpr (W == 8)
            return __builtin_ia32_vfmaddps256(a, b, c);
        else
            return __builtin_ia32_vfmaddps512_mask(a, b, c, static_cast<unsigned short>(-1), 4);
#endif
    } else {
        return a * b + c;
    }
}

// The polynomial of a lane's shifted quarter phase w (see PhaseScale): sin(2 pi p / len) times the amplitude
// folded into `c`. In pairs of terms (Estrin's scheme) rather than one chain: an evaluation's latency is what
// keeps the frames of a gliding group from overlapping.
template <int W, bool kFma>
__attribute__((always_inline)) inline typename Vec<W>::F sine_poly(typename Vec<W>::U w, const PhaseScale& s,
                                                                   const typename Vec<W>::F* c) {
    using F = typename Vec<W>::F;
    const F v = __builtin_bit_cast(F, w | s.exponent) - s.bias;
    const F u = v * v;
    static_assert(kTerms == 6);
    const F u2 = u * u;
    const F p01 = mul_add<W, kFma>(u, c[1], c[0]), p23 = mul_add<W, kFma>(u, c[3], c[2]);
    const F p45 = mul_add<W, kFma>(u, c[5], c[4]);
    return mul_add<W, kFma>(u2, mul_add<W, kFma>(u2, p45, p23), p01);
}

// A sum of two quarter phases or steps below 4 len, back below 4 len: where the sum is below, the difference
// wraps past zero to a larger number.
template <class U>
__attribute__((always_inline)) inline U wrap(U x, std::uint32_t period4) {
    const U less = x - period4;
    return less < x ? less : x;
}

// (k x) mod 4 len of quarter steps x in [0, 4 len), by doubling.
template <int W>
__attribute__((always_inline)) inline typename Vec<W>::U times(typename Vec<W>::U x, std::uint32_t k,
                                                               std::uint32_t period4) {
    typename Vec<W>::U r{};
    for (; k != 0; k >>= 1) {
        if (k & 1) r = wrap(r + x, period4);
        x = wrap(x + x, period4);
    }
    return r;
}

// x[Lo] + ... + x[Hi - 1], pairwise.
template <int Lo, int Hi, class F>
__attribute__((always_inline)) inline F tree_sum(const F* x) {
    if constexpr (Hi - Lo == 1) {
        return x[Lo];
    } else {
        constexpr int kMid = (Lo + Hi) / 2;
        return tree_sum<Lo, kMid>(x) + tree_sum<kMid, Hi>(x);
    }
}

}  // namespace live_lanes
