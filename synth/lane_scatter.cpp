// Adding a block of the render's lanes into its sums. The plain form turns eight lanes and eight samples at a time
// from sample-major to lane-major in registers, so that each lane's samples are added as vectors; the AVX2 and
// AVX-512 forms write the transposes out, and where lanes stand at one position (partials that began together)
// sum their whole numbers in registers and add them once: adding each into the same sums in turn would chain
// every load to the store before it.
#include "synth/lane_scatter.h"

#include <algorithm>
#include <cstring>

// GCC 12's AVX-512 intrinsics begin their results from an undefined vector, which -Wmaybe-uninitialized takes
// for a read of an uninitialised variable once they are inlined here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include "core/vector_targets.h"

namespace {

constexpr int kGroup = 8;  // lanes of the plain and AVX2 forms' transposes

typedef float v8sf __attribute__((vector_size(32)));
typedef float v4sf __attribute__((vector_size(16)));
typedef double v4df __attribute__((vector_size(32)));

constexpr double kWhole = 6755399441055744.0;  // 1.5 x 2^52: adding and taking it away rounds to a whole number

__attribute__((always_inline)) inline double whole(double v) { return (v + kWhole) - kWhole; }

__attribute__((always_inline)) inline v8sf load8(const float* p) {
    v8sf v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
__attribute__((always_inline)) inline void add4(double* p, v4sf v) {
    v4df d;
    std::memcpy(&d, p, sizeof d);
    v4df w = __builtin_convertvector(v, v4df);
    d += (w + kWhole) - kWhole;
    std::memcpy(p, &d, sizeof d);
}
__attribute__((always_inline)) inline void add8(double* p, v8sf v) {
    add4(p, __builtin_shufflevector(v, v, 0, 1, 2, 3));
    add4(p + 4, __builtin_shufflevector(v, v, 4, 5, 6, 7));
}

// The interleaving steps of the 8x8 transpose (indices into the 16 lanes of two vectors); the shuffle builtin
// with constant indices is the one both GCC and clang have.
__attribute__((always_inline)) inline v8sf lo2(v8sf a, v8sf b) {
    return __builtin_shufflevector(a, b, 0, 8, 1, 9, 4, 12, 5, 13);
}
__attribute__((always_inline)) inline v8sf hi2(v8sf a, v8sf b) {
    return __builtin_shufflevector(a, b, 2, 10, 3, 11, 6, 14, 7, 15);
}
__attribute__((always_inline)) inline v8sf lo4(v8sf a, v8sf b) {
    return __builtin_shufflevector(a, b, 0, 1, 8, 9, 4, 5, 12, 13);
}
__attribute__((always_inline)) inline v8sf hi4(v8sf a, v8sf b) {
    return __builtin_shufflevector(a, b, 2, 3, 10, 11, 6, 7, 14, 15);
}
__attribute__((always_inline)) inline v8sf lo8(v8sf a, v8sf b) {
    return __builtin_shufflevector(a, b, 0, 1, 2, 3, 8, 9, 10, 11);
}
__attribute__((always_inline)) inline v8sf hi8(v8sf a, v8sf b) {
    return __builtin_shufflevector(a, b, 4, 5, 6, 7, 12, 13, 14, 15);
}

__attribute__((always_inline)) inline void scatter_body(const float* y, int n, int width, int active,
                                                        const std::int64_t* pos, double* acc) {
    for (int l0 = 0; l0 < active; l0 += kGroup) {
        bool whole_group = l0 + kGroup <= active;
        for (int l = l0; whole_group && l < l0 + kGroup; ++l) whole_group = pos[l] >= 0;
        int i = 0;
        if (whole_group) {
            for (; i + 8 <= n; i += 8) {
                v8sf r[8];
                for (int q = 0; q < 8; ++q) r[q] = load8(y + (i + q) * width + l0);
                v8sf t0 = lo2(r[0], r[1]), t1 = hi2(r[0], r[1]);
                v8sf t2 = lo2(r[2], r[3]), t3 = hi2(r[2], r[3]);
                v8sf t4 = lo2(r[4], r[5]), t5 = hi2(r[4], r[5]);
                v8sf t6 = lo2(r[6], r[7]), t7 = hi2(r[6], r[7]);
                v8sf s0 = lo4(t0, t2), s1 = hi4(t0, t2);
                v8sf s2 = lo4(t1, t3), s3 = hi4(t1, t3);
                v8sf s4 = lo4(t4, t6), s5 = hi4(t4, t6);
                v8sf s6 = lo4(t5, t7), s7 = hi4(t5, t7);
                add8(acc + pos[l0 + 0] + i, lo8(s0, s4));
                add8(acc + pos[l0 + 1] + i, lo8(s1, s5));
                add8(acc + pos[l0 + 2] + i, lo8(s2, s6));
                add8(acc + pos[l0 + 3] + i, lo8(s3, s7));
                add8(acc + pos[l0 + 4] + i, hi8(s0, s4));
                add8(acc + pos[l0 + 5] + i, hi8(s1, s5));
                add8(acc + pos[l0 + 6] + i, hi8(s2, s6));
                add8(acc + pos[l0 + 7] + i, hi8(s3, s7));
            }
        }
        for (int l = l0; l < std::min(l0 + kGroup, active); ++l) {
            int first = pos[l] < 0 ? static_cast<int>(std::min<std::int64_t>(-pos[l], n)) : 0;  // before time 0
            for (int j = std::max(i, first); j < n; ++j) acc[pos[l] + j] += whole(y[j * width + l]);
        }
    }
}

// With AVX2 the transpose and the conversions are written out: the generic form converts in 128-bit halves and
// keeps the transposed vectors on the stack. Where the eight lanes stand at one position (partials that began
// together) their whole numbers are summed in registers and added once: adding each into the same sums in turn
// would chain every load to the store before it.
struct Whole8 {
    __m256d lo, hi;
};
__attribute__((target("avx2,fma"))) inline Whole8 whole8_avx2(__m256 v, __m256d whole) {
    __m256d lo = _mm256_cvtps_pd(_mm256_castps256_ps128(v));
    __m256d hi = _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1));
    return {_mm256_sub_pd(_mm256_add_pd(lo, whole), whole), _mm256_sub_pd(_mm256_add_pd(hi, whole), whole)};
}
__attribute__((target("avx2,fma"))) inline void add8_avx2(double* p, Whole8 w) {
    _mm256_storeu_pd(p, _mm256_add_pd(_mm256_loadu_pd(p), w.lo));
    _mm256_storeu_pd(p + 4, _mm256_add_pd(_mm256_loadu_pd(p + 4), w.hi));
}

// Every lane at one position: each sample's whole numbers are summed across the rows of lanes, four samples'
// sums at a time, with no transpose.
__attribute__((target("avx2,fma"))) void scatter_together_avx2(const float* y, int n, int width, int active,
                                                               double* out) {
    const __m256d whole_v = _mm256_set1_pd(kWhole);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m256d s[4];
        for (int q = 0; q < 4; ++q) {
            const float* row = y + (i + q) * width;
            Whole8 w = whole8_avx2(_mm256_loadu_ps(row), whole_v);
            __m256d sum = _mm256_add_pd(w.lo, w.hi);
            for (int l0 = kGroup; l0 < active; l0 += kGroup) {
                w = whole8_avx2(_mm256_loadu_ps(row + l0), whole_v);
                sum = _mm256_add_pd(sum, _mm256_add_pd(w.lo, w.hi));
            }
            s[q] = sum;
        }
        __m256d h01 = _mm256_hadd_pd(s[0], s[1]), h23 = _mm256_hadd_pd(s[2], s[3]);
        __m256d four = _mm256_add_pd(_mm256_permute2f128_pd(h01, h23, 0x20), _mm256_permute2f128_pd(h01, h23, 0x31));
        _mm256_storeu_pd(out + i, _mm256_add_pd(_mm256_loadu_pd(out + i), four));
    }
    for (; i < n; ++i)
        for (int l = 0; l < active; ++l) out[i] += whole(y[i * width + l]);
}

// Lanes a .. b-1 from sample `from` on, one sample at a time (and those before index 0 left out).
void lanes_one_by_one(const float* y, int n, int width, int a, int b, int from, const std::int64_t* pos,
                      double* acc) {
    for (int l = a; l < b; ++l) {
        int first = pos[l] < 0 ? static_cast<int>(std::min<std::int64_t>(-pos[l], n)) : 0;  // before time 0
        for (int j = std::max(from, first); j < n; ++j) acc[pos[l] + j] += whole(y[j * width + l]);
    }
}

// Whether lanes a .. a+count-1 exist and start at or after index 0, so that whole vectors of them may be added.
bool whole_group(int a, int count, int active, const std::int64_t* pos) {
    if (a + count > active) return false;
    for (int l = a; l < a + count; ++l)
        if (pos[l] < 0) return false;
    return true;
}

// Whether every lane stands at one position (at or after index 0) and the lanes fill whole groups.
bool all_together(int active, const std::int64_t* pos) {
    if (active % kGroup != 0 || pos[0] < 0) return false;
    for (int l = 1; l < active; ++l)
        if (pos[l] != pos[0]) return false;
    return true;
}

// The eight lanes l0 .. l0+7, eight samples at a time; returns the samples done (the rest are left to
// lanes_one_by_one).
__attribute__((target("avx2,fma"))) int group8_avx2(const float* y, int n, int width, int l0,
                                                    const std::int64_t* pos, double* acc) {
    const __m256d whole_v = _mm256_set1_pd(kWhole);
    bool together = true;
    for (int l = l0 + 1; l < l0 + kGroup; ++l) together = together && pos[l] == pos[l0];
    double* out[kGroup];
    for (int q = 0; q < kGroup; ++q) out[q] = acc + pos[l0 + q];
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256 r0 = _mm256_loadu_ps(y + (i + 0) * width + l0), r1 = _mm256_loadu_ps(y + (i + 1) * width + l0);
        __m256 r2 = _mm256_loadu_ps(y + (i + 2) * width + l0), r3 = _mm256_loadu_ps(y + (i + 3) * width + l0);
        __m256 r4 = _mm256_loadu_ps(y + (i + 4) * width + l0), r5 = _mm256_loadu_ps(y + (i + 5) * width + l0);
        __m256 r6 = _mm256_loadu_ps(y + (i + 6) * width + l0), r7 = _mm256_loadu_ps(y + (i + 7) * width + l0);
        __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1);
        __m256 t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
        __m256 t4 = _mm256_unpacklo_ps(r4, r5), t5 = _mm256_unpackhi_ps(r4, r5);
        __m256 t6 = _mm256_unpacklo_ps(r6, r7), t7 = _mm256_unpackhi_ps(r6, r7);
        __m256 s0 = _mm256_shuffle_ps(t0, t2, 0x44), s1 = _mm256_shuffle_ps(t0, t2, 0xEE);
        __m256 s2 = _mm256_shuffle_ps(t1, t3, 0x44), s3 = _mm256_shuffle_ps(t1, t3, 0xEE);
        __m256 s4 = _mm256_shuffle_ps(t4, t6, 0x44), s5 = _mm256_shuffle_ps(t4, t6, 0xEE);
        __m256 s6 = _mm256_shuffle_ps(t5, t7, 0x44), s7 = _mm256_shuffle_ps(t5, t7, 0xEE);
        Whole8 w[kGroup] = {whole8_avx2(_mm256_permute2f128_ps(s0, s4, 0x20), whole_v),
                            whole8_avx2(_mm256_permute2f128_ps(s1, s5, 0x20), whole_v),
                            whole8_avx2(_mm256_permute2f128_ps(s2, s6, 0x20), whole_v),
                            whole8_avx2(_mm256_permute2f128_ps(s3, s7, 0x20), whole_v),
                            whole8_avx2(_mm256_permute2f128_ps(s0, s4, 0x31), whole_v),
                            whole8_avx2(_mm256_permute2f128_ps(s1, s5, 0x31), whole_v),
                            whole8_avx2(_mm256_permute2f128_ps(s2, s6, 0x31), whole_v),
                            whole8_avx2(_mm256_permute2f128_ps(s3, s7, 0x31), whole_v)};
        if (together) {
            Whole8 sum = w[0];
            for (int q = 1; q < kGroup; ++q) {
                sum.lo = _mm256_add_pd(sum.lo, w[q].lo);
                sum.hi = _mm256_add_pd(sum.hi, w[q].hi);
            }
            add8_avx2(out[0] + i, sum);
        } else {
            for (int q = 0; q < kGroup; ++q) add8_avx2(out[q] + i, w[q]);
        }
    }
    return i;
}

__attribute__((target("avx2,fma"))) void scatter_avx2(const float* y, int n, int width, int active,
                                                      const std::int64_t* pos, double* acc) {
    if (all_together(active, pos)) {
        scatter_together_avx2(y, n, width, active, acc + pos[0]);
        return;
    }
    for (int l0 = 0; l0 < active; l0 += kGroup) {
        const int done = whole_group(l0, kGroup, active, pos) ? group8_avx2(y, n, width, l0, pos, acc) : 0;
        lanes_one_by_one(y, n, width, l0, std::min(l0 + kGroup, active), done, pos, acc);
    }
}

// With AVX-512 each sample is rounded as a float, sixteen lanes at once: a float's nearest whole number is
// itself a float, and the same number as rounding it in double precision gives. Only whole numbers are
// converted, eight at a time.
constexpr int kNearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;

__attribute__((target(LT_AVX512))) inline void add8_avx512(double* p, __m512d v) {
    _mm512_storeu_pd(p, _mm512_add_pd(_mm512_loadu_pd(p), v));
}
__attribute__((target(LT_AVX512))) inline __m512d low8(__m512 v) { return _mm512_cvtps_pd(_mm512_castps512_ps256(v)); }
__attribute__((target(LT_AVX512))) inline __m512d high8(__m512 v) {
    return _mm512_cvtps_pd(_mm512_extractf32x8_ps(v, 1));
}

// The sum of each of eight vectors, element q holding that of s[q].
__attribute__((target(LT_AVX512))) inline __m512d sums_of_8(const __m512d s[8]) {
    __m512d x01 = _mm512_add_pd(_mm512_unpacklo_pd(s[0], s[1]), _mm512_unpackhi_pd(s[0], s[1]));
    __m512d x23 = _mm512_add_pd(_mm512_unpacklo_pd(s[2], s[3]), _mm512_unpackhi_pd(s[2], s[3]));
    __m512d x45 = _mm512_add_pd(_mm512_unpacklo_pd(s[4], s[5]), _mm512_unpackhi_pd(s[4], s[5]));
    __m512d x67 = _mm512_add_pd(_mm512_unpacklo_pd(s[6], s[7]), _mm512_unpackhi_pd(s[6], s[7]));
    // 0x88 takes 128-bit blocks 0 and 2 of each, 0xDD blocks 1 and 3.
    __m512d y0 = _mm512_add_pd(_mm512_shuffle_f64x2(x01, x23, 0x88), _mm512_shuffle_f64x2(x01, x23, 0xDD));
    __m512d y1 = _mm512_add_pd(_mm512_shuffle_f64x2(x45, x67, 0x88), _mm512_shuffle_f64x2(x45, x67, 0xDD));
    return _mm512_add_pd(_mm512_shuffle_f64x2(y0, y1, 0x88), _mm512_shuffle_f64x2(y0, y1, 0xDD));
}

// Every lane at one position: each sample's whole numbers summed across its row, eight samples' sums at a time.
__attribute__((target(LT_AVX512))) void scatter_together_avx512(const float* y, int n, int width, int active,
                                                                double* out) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m512d s[8];
        for (int q = 0; q < 8; ++q) {
            const float* row = y + (i + q) * width;
            __m512d sum = _mm512_setzero_pd();
            int l = 0;
            for (; l + 16 <= active; l += 16) {
                __m512 r = _mm512_roundscale_ps(_mm512_loadu_ps(row + l), kNearest);
                sum = _mm512_add_pd(sum, _mm512_add_pd(low8(r), high8(r)));
            }
            if (l < active) sum = _mm512_add_pd(sum, _mm512_cvtps_pd(_mm256_round_ps(_mm256_loadu_ps(row + l), kNearest)));
            s[q] = sum;
        }
        add8_avx512(out + i, sums_of_8(s));
    }
    for (; i < n; ++i)
        for (int l = 0; l < active; ++l) out[i] += whole(y[i * width + l]);
}

// The sixteen lanes l0 .. l0+15, eight samples at a time; returns the samples done. The eight rows are turned
// into lanes in two 8x8 transposes at once, each vector ending with one lane's eight samples in its low half
// and another's in its high half.
__attribute__((target(LT_AVX512))) int group16_avx512(const float* y, int n, int width, int l0,
                                                      const std::int64_t* pos, double* acc) {
    bool together = true;
    for (int l = l0 + 1; l < l0 + 16; ++l) together = together && pos[l] == pos[l0];
    double* out[16];
    for (int q = 0; q < 16; ++q) out[q] = acc + pos[l0 + q];
    // After the in-block steps, block b of s[j] holds samples 0-3 of lane 4b + j, and of s[j + 4] samples 4-7.
    const __m512i blocks01 = _mm512_setr_epi32(0, 1, 2, 3, 16, 17, 18, 19, 4, 5, 6, 7, 20, 21, 22, 23);
    const __m512i blocks23 = _mm512_setr_epi32(8, 9, 10, 11, 24, 25, 26, 27, 12, 13, 14, 15, 28, 29, 30, 31);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m512 r[8];
        for (int q = 0; q < 8; ++q) r[q] = _mm512_roundscale_ps(_mm512_loadu_ps(y + (i + q) * width + l0), kNearest);
        __m512 t0 = _mm512_unpacklo_ps(r[0], r[1]), t1 = _mm512_unpackhi_ps(r[0], r[1]);
        __m512 t2 = _mm512_unpacklo_ps(r[2], r[3]), t3 = _mm512_unpackhi_ps(r[2], r[3]);
        __m512 t4 = _mm512_unpacklo_ps(r[4], r[5]), t5 = _mm512_unpackhi_ps(r[4], r[5]);
        __m512 t6 = _mm512_unpacklo_ps(r[6], r[7]), t7 = _mm512_unpackhi_ps(r[6], r[7]);
        __m512 s[8] = {_mm512_shuffle_ps(t0, t2, 0x44), _mm512_shuffle_ps(t0, t2, 0xEE),
                       _mm512_shuffle_ps(t1, t3, 0x44), _mm512_shuffle_ps(t1, t3, 0xEE),
                       _mm512_shuffle_ps(t4, t6, 0x44), _mm512_shuffle_ps(t4, t6, 0xEE),
                       _mm512_shuffle_ps(t5, t7, 0x44), _mm512_shuffle_ps(t5, t7, 0xEE)};
        // u[j]: lanes j and j + 4; u[j + 4]: lanes j + 8 and j + 12.
        __m512 u[8];
        for (int j = 0; j < 4; ++j) {
            u[j] = _mm512_permutex2var_ps(s[j], blocks01, s[j + 4]);
            u[j + 4] = _mm512_permutex2var_ps(s[j], blocks23, s[j + 4]);
        }
        if (together) {
            __m512d sum = _mm512_add_pd(low8(u[0]), high8(u[0]));
            for (int j = 1; j < 8; ++j) sum = _mm512_add_pd(sum, _mm512_add_pd(low8(u[j]), high8(u[j])));
            add8_avx512(out[0] + i, sum);
        } else {
            for (int j = 0; j < 4; ++j) {
                add8_avx512(out[j] + i, low8(u[j]));
                add8_avx512(out[j + 4] + i, high8(u[j]));
                add8_avx512(out[j + 8] + i, low8(u[j + 4]));
                add8_avx512(out[j + 12] + i, high8(u[j + 4]));
            }
        }
    }
    return i;
}

__attribute__((target(LT_AVX512))) void scatter_avx512(const float* y, int n, int width, int active,
                                                      const std::int64_t* pos, double* acc) {
    if (all_together(active, pos)) {
        scatter_together_avx512(y, n, width, active, acc + pos[0]);
        return;
    }
    int l0 = 0;
    for (; l0 + 16 <= active; l0 += 16) {
        const int done = whole_group(l0, 16, active, pos) ? group16_avx512(y, n, width, l0, pos, acc) : 0;
        lanes_one_by_one(y, n, width, l0, l0 + 16, done, pos, acc);
    }
    for (; l0 < active; l0 += kGroup) {
        const int done = whole_group(l0, kGroup, active, pos) ? group8_avx2(y, n, width, l0, pos, acc) : 0;
        lanes_one_by_one(y, n, width, l0, std::min(l0 + kGroup, active), done, pos, acc);
    }
}

void scatter_plain(const float* y, int n, int width, int active, const std::int64_t* pos, double* acc) {
    scatter_body(y, n, width, active, pos, acc);
}

}  // namespace

void scatter_lanes(RenderVectors v, const float* y, int n, int width, int active, const std::int64_t* pos,
                   double* acc) {
    if (v == RenderVectors::avx512)
        scatter_avx512(y, n, width, active, pos, acc);
    else if (v == RenderVectors::avx2)
        scatter_avx2(y, n, width, active, pos, acc);
    else
        scatter_plain(y, n, width, active, pos, acc);
}
