// The live banks' polynomial sine: kSineGroup oscillators in lanes, the block in runs of kSineGroup frames. Each
// run's terms are computed lane by lane (phase, sine, amplitude), turned from frame-major to oscillator-major
// in registers, and added into the mix one oscillator after another, so that every frame receives its terms
// in the oscillators' order.
#include "audio/live_sine.h"

#include <cstring>

#include "core/table.h"

namespace {

constexpr int W = kSineGroup;
constexpr float kPiF = 3.14159265f;

typedef float v16sf __attribute__((vector_size(64)));

// The stages of a 16 x 16 transpose: rows i and i + d exchange their off-diagonal blocks of d lanes.
__attribute__((always_inline)) inline void swap_blocks_8(v16sf& a, v16sf& b) {
    v16sf lo = __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
    v16sf hi = __builtin_shufflevector(a, b, 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31);
    a = lo;
    b = hi;
}
__attribute__((always_inline)) inline void swap_blocks_4(v16sf& a, v16sf& b) {
    v16sf lo = __builtin_shufflevector(a, b, 0, 1, 2, 3, 16, 17, 18, 19, 8, 9, 10, 11, 24, 25, 26, 27);
    v16sf hi = __builtin_shufflevector(a, b, 4, 5, 6, 7, 20, 21, 22, 23, 12, 13, 14, 15, 28, 29, 30, 31);
    a = lo;
    b = hi;
}
__attribute__((always_inline)) inline void swap_blocks_2(v16sf& a, v16sf& b) {
    v16sf lo = __builtin_shufflevector(a, b, 0, 1, 16, 17, 4, 5, 20, 21, 8, 9, 24, 25, 12, 13, 28, 29);
    v16sf hi = __builtin_shufflevector(a, b, 2, 3, 18, 19, 6, 7, 22, 23, 10, 11, 26, 27, 14, 15, 30, 31);
    a = lo;
    b = hi;
}
__attribute__((always_inline)) inline void swap_blocks_1(v16sf& a, v16sf& b) {
    v16sf lo = __builtin_shufflevector(a, b, 0, 16, 2, 18, 4, 20, 6, 22, 8, 24, 10, 26, 12, 28, 14, 30);
    v16sf hi = __builtin_shufflevector(a, b, 1, 17, 3, 19, 5, 21, 7, 23, 9, 25, 11, 27, 13, 29, 15, 31);
    a = lo;
    b = hi;
}

// sin(x + pi) for r = x - pi in [-pi, pi): -r P(r^2), P interpolating sin(r) / r at six Chebyshev nodes of r^2
// in [0, pi^2] (within 6e-7 of the true sine in single precision; the table's own steps are up to 2 pi / len).
template <bool kFma>
__attribute__((always_inline)) inline float sin_of_shifted(float r) {
    constexpr float c0 = -0.99999994f, c1 = 0.16666621f, c2 = -0.00833278801f, c3 = 0.000198175447f,
                    c4 = -2.7087317e-06f, c5 = 2.06941095e-08f;
    const float u = r * r;
    if constexpr (kFma) {
        float q = __builtin_fmaf(c5, u, c4);
        q = __builtin_fmaf(q, u, c3);
        q = __builtin_fmaf(q, u, c2);
        q = __builtin_fmaf(q, u, c1);
        q = __builtin_fmaf(q, u, c0);
        return r * q;
    } else {
        return r * (((((c5 * u + c4) * u + c3) * u + c2) * u + c1) * u + c0);
    }
}

// Runs of W frames: the lanes' phases, sines and amplitudes into terms[frame][lane], then the transposed rows
// added into the mix in lane order. The phase step and the amplitude are computed exactly as the table banks
// compute them (the file is built without fused multiply-adds), so the phases are theirs.
template <bool kFma, bool kSteady>
__attribute__((always_inline)) inline void group_run(float* mix, SineRamp* osc, std::uint32_t n, int len) {
    const float to_radians = static_cast<float>(kTwoPi / len);
    float amp[W], amp_step[W], freq[W], freq_step[W];
    int phase[W];
    for (int l = 0; l < W; ++l) {
        phase[l] = osc[l].phase;
        amp[l] = osc[l].amp;
        amp_step[l] = osc[l].amp_step;
        freq[l] = osc[l].freq;
        freq_step[l] = osc[l].freq_step;
    }
    int steady_step[W];  // with steady frequencies, (int)(freq + 0 * k) = (int)freq at every frame
    for (int l = 0; l < W; ++l) steady_step[l] = static_cast<int>(freq[l]);
    alignas(64) float terms[W][W];
    // The terms of frames k0 .. k0 + frames - 1 into terms[0 .. frames); the phases stay put for the rest.
    auto run = [&](std::uint32_t k0, int frames) __attribute__((always_inline)) {
        for (int j = 0; j < frames; ++j) {
            const float kf = static_cast<float>(k0 + static_cast<std::uint32_t>(j));
            for (int l = 0; l < W; ++l) {
                int p = phase[l] + (kSteady ? steady_step[l] : static_cast<int>(freq[l] + freq_step[l] * kf));
                p -= p >= len ? len : 0;
                phase[l] = p;
                // The phase in radians, 2 pi p / len, less pi.
                const float pf = static_cast<float>(p);
                const float r = kFma ? __builtin_fmaf(pf, to_radians, -kPiF) : pf * to_radians - kPiF;
                terms[j][l] = sin_of_shifted<kFma>(r) * (amp[l] + amp_step[l] * kf);
            }
        }
    };
    for (std::uint32_t k0 = 0; k0 < n; k0 += W) {
        const int frames = n - k0 < static_cast<std::uint32_t>(W) ? static_cast<int>(n - k0) : W;
        if (frames == W)
            run(k0, W);
        else
            run(k0, frames);
        v16sf r[W];
        for (int j = 0; j < W; ++j) std::memcpy(&r[j], terms[j], sizeof r[j]);
        for (int i = 0; i < W; ++i)
            if (!(i & 8)) swap_blocks_8(r[i], r[i + 8]);
        for (int i = 0; i < W; ++i)
            if (!(i & 4)) swap_blocks_4(r[i], r[i + 4]);
        for (int i = 0; i < W; ++i)
            if (!(i & 2)) swap_blocks_2(r[i], r[i + 2]);
        for (int i = 0; i < W; ++i)
            if (!(i & 1)) swap_blocks_1(r[i], r[i + 1]);
        // r[l] now holds lane l's terms of the run's frames.
        float* m = mix + k0;
        if (frames == W) {
            v16sf acc;
            std::memcpy(&acc, m, sizeof acc);
            for (int l = 0; l < W; ++l) acc += r[l];
            std::memcpy(m, &acc, sizeof acc);
        } else {
            for (int l = 0; l < W; ++l)
                for (int j = 0; j < frames; ++j) m[j] += r[l][j];
        }
    }
    for (int l = 0; l < W; ++l) osc[l].phase = phase[l];
}

template <bool kFma>
__attribute__((always_inline)) inline void group_body(float* mix, SineRamp* osc, std::uint32_t n, int len) {
    bool steady = true;
    for (int l = 0; l < W; ++l) steady = steady && osc[l].freq_step == 0;
    if (steady)
        group_run<kFma, true>(mix, osc, n, len);
    else
        group_run<kFma, false>(mix, osc, n, len);
}

#if defined(__clang__)
#define LT_AVX512 "avx512f,avx512vl,avx512dq,avx512bw,avx2,fma"
#else
#define LT_AVX512 "avx512f,avx512vl,avx512dq,avx512bw,avx2,fma,prefer-vector-width=512"
#endif

__attribute__((target(LT_AVX512))) void group_avx512(float* mix, SineRamp* osc, std::uint32_t n, int len) {
    group_body<true>(mix, osc, n, len);
}
__attribute__((target("avx2,fma"))) void group_avx2(float* mix, SineRamp* osc, std::uint32_t n, int len) {
    group_body<true>(mix, osc, n, len);
}
void group_plain(float* mix, SineRamp* osc, std::uint32_t n, int len) { group_body<false>(mix, osc, n, len); }

using GroupFn = void (*)(float*, SineRamp*, std::uint32_t, int);

// Chosen once, at the first call (outside any audio callback: the banks are set up first).
GroupFn chosen_group() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw"))
        return group_avx512;
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return group_avx2;
    return group_plain;
}
const GroupFn group_fn = chosen_group();

}  // namespace

int add_sine_any(float* mix, const SineRamp& o, std::uint32_t n, int len) {
    const float to_radians = static_cast<float>(kTwoPi / len);
    int p = o.phase;
    for (std::uint32_t k = 0; k < n; ++k) {
        const float kf = static_cast<float>(k);
        long long q = (static_cast<long long>(p) + static_cast<int>(o.freq + o.freq_step * kf)) % len;
        p = static_cast<int>(q < 0 ? q + len : q);
        const float r = static_cast<float>(p) * to_radians - kPiF;
        mix[k] += sin_of_shifted<false>(r) * (o.amp + o.amp_step * kf);
    }
    return p;
}

void add_sine_group(float* mix, SineRamp* osc, int count, std::uint32_t n, int len) {
    SineRamp lanes[W];
    for (int l = 0; l < count && l < W; ++l) lanes[l] = osc[l];
    // Unused lanes stay silent at phase 0 and add zeros, which leave the sums as they are.
    group_fn(mix, lanes, n, len);
    for (int l = 0; l < count && l < W; ++l) osc[l].phase = lanes[l].phase;
}
