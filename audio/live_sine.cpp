// The live banks' sine: the bank's oscillators in the lanes of vectors (16, 8 or 4 of them, as wide as the
// processor allows), the block in chunks of frames. Each lane keeps its own integer phase, so the phases are
// exactly a frame-by-frame loop's; each frame's terms are summed lane by lane and the lanes added into the mix
// at the end of the chunk. No shuffles, gathers or conversions of the phase: a phase becomes a float by setting
// it as the mantissa bits of a fixed power of two. Gliding or fading oscillators evaluate a polynomial at every
// frame; still ones (a held key, a resting mouse) run a recurrence restarted from the polynomial.
#include "audio/live_sine.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>
#include <immintrin.h>  // declares the fused multiply-add builtins for GCC

#include "core/table.h"

namespace {

// cos(r) on [-pi, pi] as sum kCos[i] r^(2i): the minimax polynomial of degree 10, within 7.8e-7 of the cosine in
// exact arithmetic and within 1.4e-6 of sin(2 pi p / len) as the bank evaluates it in single precision (checked
// at every phase p for periods of 11025 to 192000 entries). The table's own step between neighbours is
// 2 pi / len (1.4e-4 at 44.1 kHz, 3.3e-5 at 192 kHz), the bound the bank keeps to against the table loop.
constexpr double kCos[] = {0.99999922157278276,     -0.49999426811800346,    0.041659822208430959,
                           -0.0013858915961788532, 2.4204401525983053e-05, -2.1978883650833486e-07};
constexpr int kTerms = sizeof kCos / sizeof kCos[0];

constexpr std::uint32_t kChunk = 512;  // frames per pass over the bank: its lane sums stay in the first cache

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

PhaseScale phase_scale(int len) {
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

// (k x) mod 4 len of quarter steps x in [0, 4 len), by doubling.
template <int W>
__attribute__((always_inline)) inline typename Vec<W>::U times(typename Vec<W>::U x, std::uint32_t k,
                                                               std::uint32_t period4) {
    using U = typename Vec<W>::U;
    auto wrap = [&](U y) __attribute__((always_inline)) {
        const U less = y - period4;
        return less < y ? less : y;
    };
    U r{};
    for (; k != 0; k >>= 1) {
        if (k & 1) r = wrap(r + x);
        x = wrap(x + x);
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
    auto wrap = [&](U x) __attribute__((always_inline)) {
        const U less = x - s.period4;
        return less < x ? less : x;
    };
    F unit[kTerms];
    for (int t = 0; t < kTerms; ++t) unit[t] = F{} + s.coef[t];
    U phase[G], run_step[G], cos_offset[G], flip[G];
    F neg_eps[G], amp[G], amp2h[G];
    for (int g = 0; g < G; ++g) {
        const auto i = static_cast<std::size_t>(first + g * W);
        const U w = load<U>(&b.phase[i]);
        const U step = __builtin_bit_cast(U, __builtin_convertvector(load<F>(&b.freq[i]), I)) << 2;
        const I far = (step - (len + 1)) < 2 * len - 1;  // nearer half a period than a whole one
        const U e_u = far ? wrap(step + 2 * len) : step;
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
        phase[g] = wrap(w + step);  // frame 0's
        run_step[g] = times<W>(step, kRun, s.period4);
        const U after = wrap(w + times<W>(step, frames, s.period4));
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
            dv[g] = sine_poly<W, kFma>(wrap(phase[g] + cos_offset[g]), s, unit) * amp2h[g];
            phase[g] = wrap(phase[g] + run_step[g]);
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

// Frames k0 .. k0 + frames - 1 of the W oscillators from `first` on, their terms added into sums[0 .. frames).
// The phase steps are computed exactly as the table loop computes them (the file is built without fused
// multiply-adds, and the step is written as a product and a sum), so the phases are the table loop's; the
// amplitude ramp is within a rounding of its. A phase is a chain from frame to frame, which the processor's
// older instructions would hold up: the phases of consecutive frames are computed from a phase two or four
// frames back instead, by sums of steps worked out beside the chain.
template <int W, bool kFma, bool kFreqRamp, bool kAmpRamp>
__attribute__((always_inline)) inline void group_frames(typename Vec<W>::F* sums, SineBank& b, int first,
                                                        std::uint32_t k0, std::uint32_t frames,
                                                        const PhaseScale& s) {
    using F = typename Vec<W>::F;
    using U = typename Vec<W>::U;
    using I = typename Vec<W>::I;
    const auto i = static_cast<std::size_t>(first);
    U w = load<U>(&b.phase[i]);
    const F freq = load<F>(&b.freq[i]), freq_step = load<F>(&b.freq_step[i]);
    const F amp0 = load<F>(&b.amp[i]), amp_step = load<F>(&b.amp_step[i]);
    const U period4 = U{} + s.period4;
    // With a steady amplitude the polynomial carries it in its coefficients (amplitudes above 1e-28 keep them
    // normal numbers), and a frame's term is the polynomial itself.
    F c[kTerms];
    for (int t = 0; t < kTerms; ++t) c[t] = kAmpRamp ? F{} + s.coef[t] : amp0 * s.coef[t];
    // A sum of two phases or steps below one period, back into one period.
    auto wrap = [&](U x) __attribute__((always_inline)) {
        const U less = x - period4;
        return less < x ? less : x;
    };
    auto step_at = [&](F kf) __attribute__((always_inline)) {
        return __builtin_bit_cast(U, __builtin_convertvector(freq + freq_step * kf, I)) << 2;
    };
    auto add_term = [&](U phase, F kf, std::uint32_t j) __attribute__((always_inline)) {
        const F q = sine_poly<W, kFma>(phase, s, c);
        if constexpr (kAmpRamp)
            sums[j] = mul_add<W, kFma>(q, mul_add<W, kFma>(amp_step, kf, amp0), sums[j]);
        else
            sums[j] += q;
    };
    const U still_step = __builtin_bit_cast(U, __builtin_convertvector(freq, I)) << 2;  // (int)(freq + 0 k)
    F kf = F{} + static_cast<float>(k0);
    std::uint32_t j = 0;
    if constexpr (kFreqRamp) {
        for (; j + 2 <= frames; j += 2) {
            const U s0 = step_at(kf), s1 = step_at(kf + 1.0f);
            const U w0 = wrap(w + s0);
            w = wrap(w + wrap(s0 + s1));
            add_term(w0, kf, j);
            add_term(w, kf + 1.0f, j + 1);
            kf += 2.0f;
        }
    } else {
        const U s1 = still_step, s2 = wrap(s1 + s1), s4 = wrap(s2 + s2);
        U w1 = wrap(w + s1), w2 = wrap(w + s2), w3 = wrap(w1 + s2), w4 = wrap(w2 + s2);
        for (; j + 4 <= frames; j += 4) {
            add_term(w1, kf, j);
            add_term(w2, kf + 1.0f, j + 1);
            add_term(w3, kf + 2.0f, j + 2);
            add_term(w4, kf + 3.0f, j + 3);
            w = w4;
            w1 = wrap(w1 + s4);
            w2 = wrap(w2 + s4);
            w3 = wrap(w3 + s4);
            w4 = wrap(w4 + s4);
            kf += 4.0f;
        }
    }
    for (; j < frames; ++j) {
        w = wrap(w + (kFreqRamp ? step_at(kf) : still_step));
        add_term(w, kf, j);
        kf += 1.0f;
    }
    std::memcpy(&b.phase[i], &w, sizeof w);
}

// Gliding oscillators, G groups side by side: a phase is a chain from frame to frame, and the polynomials of
// other groups' frames fill the time each link waits. The steps are computed as in group_frames.
template <int W, bool kFma, int G>
__attribute__((always_inline)) inline void glide_groups(typename Vec<W>::F* sums, SineBank& b, int first,
                                                        std::uint32_t k0, std::uint32_t frames,
                                                        const PhaseScale& s) {
    using F = typename Vec<W>::F;
    using U = typename Vec<W>::U;
    using I = typename Vec<W>::I;
    auto wrap = [&](U x) __attribute__((always_inline)) {
        const U less = x - s.period4;
        return less < x ? less : x;
    };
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
            w[g] = wrap(w[g] + step);
            sum = mul_add<W, kFma>(sine_poly<W, kFma>(w[g], s, c), mul_add<W, kFma>(amp_step[g], kf, amp0[g]), sum);
        }
        sums[j] = sum;
        kf += 1.0f;
    }
#pragma GCC unroll 16
    for (int g = 0; g < G; ++g) std::memcpy(&b.phase[static_cast<std::size_t>(first + g * W)], &w[g], sizeof w[g]);
}

// Frames of a group of moving oscillators (gliding or fading): the polynomial at every frame.
template <int W, bool kFma>
__attribute__((always_inline)) inline void moving_group(typename Vec<W>::F* sums, SineBank& b, int first,
                                                        std::uint32_t k0, std::uint32_t frames,
                                                        const PhaseScale& s) {
    bool glide = false, fade = false;
    for (int l = 0; l < W; ++l) {
        glide = glide || b.freq_step[static_cast<std::size_t>(first + l)] != 0;
        fade = fade || b.amp_step[static_cast<std::size_t>(first + l)] != 0;
    }
    if (glide)
        group_frames<W, kFma, true, true>(sums, b, first, k0, frames, s);
    else if (fade)
        group_frames<W, kFma, false, true>(sums, b, first, k0, frames, s);
    else
        group_frames<W, kFma, false, false>(sums, b, first, k0, frames, s);
}

// Whether every one of `groups` groups from `first` on glides.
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

// Runs of still groups side by side, as many as the registers hold.
template <int W>
constexpr int kStillRun = W == 16 ? 8 : 6;

template <int W, bool kFma>
__attribute__((always_inline)) inline void bank_body(float* mix, SineBank& b, std::uint32_t n, int len) {
    using F = typename Vec<W>::F;
    const PhaseScale s = phase_scale(len);
    // Each run in whole groups: the still ones from slot 0, the moving ones up to the last slot. Lanes past
    // either run's oscillators are silent; every phase into quarter entries shifted by a quarter period.
    const int still_groups = (b.still + W - 1) / W;
    const int moving_first = (SineBank::kSlots - b.moving) / W * W;
    auto silence = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            const auto k = static_cast<std::size_t>(i);
            b.phase[k] = 0;
            b.amp[k] = b.amp_step[k] = b.freq[k] = b.freq_step[k] = 0;
        }
    };
    silence(b.still, still_groups * W);
    silence(moving_first, SineBank::kSlots - b.moving);
    auto to_quarters = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            const auto k = static_cast<std::size_t>(i);
            const std::int32_t p = b.phase[k] + s.offset;
            b.phase[k] = 4 * (p >= len ? p - len : p);
        }
    };
    to_quarters(0, still_groups * W);
    to_quarters(moving_first, SineBank::kSlots);
    alignas(64) F sums[kChunk];
    for (std::uint32_t k0 = 0; k0 < n; k0 += kChunk) {
        const std::uint32_t frames = n - k0 < kChunk ? n - k0 : kChunk;
        for (std::uint32_t j = 0; j < frames; ++j) sums[j] = F{};
        still_bank<W, kFma, kStillRun<W>>(sums, b, still_groups, frames, s);
        for (int first = moving_first; first < SineBank::kSlots;) {
            if (first + kGlideRun * W <= SineBank::kSlots && glides<W>(b, first, kGlideRun)) {
                glide_groups<W, kFma, kGlideRun>(sums, b, first, k0, frames, s);
                first += kGlideRun * W;
            } else {
                moving_group<W, kFma>(sums, b, first, k0, frames, s);
                first += W;
            }
        }
        for (std::uint32_t j = 0; j < frames; ++j) {
            float sum = 0;
            for (int l = 0; l < W; ++l) sum += sums[j][l];
            mix[k0 + j] += sum;
        }
    }
    b.for_each_slot([&](int i) {
        const auto k = static_cast<std::size_t>(i);
        const std::int32_t p = b.phase[k] / 4 - s.offset;
        b.phase[k] = p < 0 ? p + len : p;
    });
}

#if defined(__clang__)
#define LT_AVX512 "avx512f,avx512vl,avx512dq,avx512bw,avx2,fma"
#else
#define LT_AVX512 "avx512f,avx512vl,avx512dq,avx512bw,avx2,fma,prefer-vector-width=512"
#endif

__attribute__((target(LT_AVX512))) void bank_avx512(float* mix, SineBank& b, std::uint32_t n, int len) {
    bank_body<16, true>(mix, b, n, len);
}
__attribute__((target("avx2,fma"))) void bank_avx2(float* mix, SineBank& b, std::uint32_t n, int len) {
    bank_body<8, true>(mix, b, n, len);
}
void bank_plain(float* mix, SineBank& b, std::uint32_t n, int len) { bank_body<4, false>(mix, b, n, len); }

using BankFn = void (*)(float*, SineBank&, std::uint32_t, int);

// The widest the processor has within a limit; chosen before any stream starts.
BankFn chosen_bank(RenderVectors limit) {
    __builtin_cpu_init();
    if (limit >= RenderVectors::avx512 && __builtin_cpu_supports("avx512f") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
        __builtin_cpu_supports("avx512bw"))
        return bank_avx512;
    if (limit >= RenderVectors::avx2 && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return bank_avx2;
    return bank_plain;
}
std::atomic<BankFn> bank_fn{chosen_bank(RenderVectors::avx512)};

float cos_poly(float r) {
    const float u = r * r;
    float q = static_cast<float>(kCos[kTerms - 1]);
    for (int t = kTerms - 2; t >= 0; --t) q = q * u + static_cast<float>(kCos[t]);
    return q;
}

}  // namespace

int add_sine_any(float* mix, const SineRamp& o, std::uint32_t n, int len) {
    const float to_radians = static_cast<float>(kTwoPi / len);
    const int quarter = len / 4;
    const float centre = static_cast<float>(len) / 4 + static_cast<float>(quarter);
    int p = o.phase;
    for (std::uint32_t k = 0; k < n; ++k) {
        const float kf = static_cast<float>(k);
        long long q = (static_cast<long long>(p) + static_cast<int>(o.freq + o.freq_step * kf)) % len;
        p = static_cast<int>(q < 0 ? q + len : q);
        const int w = p + quarter >= len ? p + quarter - len : p + quarter;  // as in the lanes
        mix[k] += cos_poly((static_cast<float>(w) - centre) * to_radians) * (o.amp + o.amp_step * kf);
    }
    return p;
}

void limit_live_vectors(RenderVectors widest) { bank_fn.store(chosen_bank(widest), std::memory_order_relaxed); }

void add_sine_bank(float* mix, SineBank& bank, std::uint32_t n, int len) {
    if (len <= kMaxLaneLen) {
        bank_fn.load(std::memory_order_relaxed)(mix, bank, n, len);
        return;
    }
    bank.for_each_slot([&](int i) {
        const auto k = static_cast<std::size_t>(i);
        const SineRamp o{bank.phase[k], bank.amp[k], bank.amp_step[k], bank.freq[k], bank.freq_step[k]};
        bank.phase[k] = add_sine_any(mix, o, n, len);
    });
}
