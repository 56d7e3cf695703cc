// A single-precision sine written as plain arithmetic, so that loops applying it to arrays vectorise.
#pragma once

#include <bit>
#include <cstdint>

// What both quadrant forms below share: 2/pi, the rounding constant, and the polynomials of sin(r) and cos(r).
namespace quadrant_sine {
constexpr float kTwoOverPi = 0.636619772367581343f;
constexpr float kRound = 12582912.0f;  // 1.5 x 2^23: adding it leaves round(v) in the low mantissa bits
constexpr float s3 = -0.16666655242443085f;
constexpr float s5 = 0.00833216030150652f;
constexpr float s7 = -0.0001951527374330908f;
constexpr float c4 = 0.04166664555668831f;
constexpr float c6 = -0.0013887316454201937f;
constexpr float c8 = 2.443314042466227e-05f;
}  // namespace quadrant_sine

// sin(x) within 2 ulp of the exact value for |x| below about 1e5 (the renderers' phases stay below 16); larger
// finite arguments give finite values of falling accuracy, NaN gives NaN. The argument is reduced by the nearest
// multiple n of pi/2 in four parts (the first three short enough that n times them is exact), so that the
// reduced value r lies in [-pi/4, pi/4]; sin(r) or cos(r), each an even or odd polynomial fitted for relative
// error there, is chosen by n's lowest bit and negated by its second. kBounded = false leaves out the bound on the
// reduced value, which changes nothing for |x| below 4e5 (there |r| stays within pi/4 and a little): callers that
// know their arguments lie there save its work.
template <bool kBounded = true>
inline float fast_sinf(float x) {
    constexpr float kHalfPi1 = 1.5703125f;
    constexpr float kHalfPi2 = 4.837512969970703125e-4f;
    constexpr float kHalfPi3 = 7.549533620476722717e-8f;
    constexpr float kHalfPi4 = 2.563344415159451879e-12f;
    using namespace quadrant_sine;
    float q = x * kTwoOverPi + kRound;
    std::uint32_t nbits = std::bit_cast<std::uint32_t>(q);
    float n = q - kRound;
    float r = x - n * kHalfPi1;
    r = r - n * kHalfPi2;
    r = r - n * kHalfPi3;
    r = r - n * kHalfPi4;
    // Beyond the range the reduction is meaningless; bounding it keeps the result finite (NaN passes through).
    if constexpr (kBounded) r = r > 0.8f ? 0.8f : (r < -0.8f ? -0.8f : r);
    float u = r * r;
    float sin_r = r + r * (u * ((s7 * u + s5) * u + s3));
    float cos_r = (1.0f - 0.5f * u) + (u * u) * ((c8 * u + c6) * u + c4);
    float v = (nbits & 1u) ? cos_r : sin_r;
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(v) ^ ((nbits & 2u) << 30));
}

// The same where the processor fuses multiply-adds: products enter the reduction exactly, so three full-precision
// parts of pi/2 suffice, and the polynomials take half the operations. Call it only from code built for FMA
// (without it __builtin_fmaf is a slow library call).
template <bool kBounded = true>
__attribute__((always_inline)) inline float fast_sinf_fma(float x) {
    constexpr float kHalfPiA = 1.57079637050628662109375f;
    constexpr float kHalfPiB = -4.371138828673793e-08f;
    constexpr float kHalfPiC = -1.7151245100058819e-15f;
    using namespace quadrant_sine;
    float q = __builtin_fmaf(x, kTwoOverPi, kRound);
    std::uint32_t nbits = std::bit_cast<std::uint32_t>(q);
    float n = q - kRound;
    float r = __builtin_fmaf(-n, kHalfPiA, x);
    r = __builtin_fmaf(-n, kHalfPiB, r);
    r = __builtin_fmaf(-n, kHalfPiC, r);
    if constexpr (kBounded) r = r > 0.8f ? 0.8f : (r < -0.8f ? -0.8f : r);
    float u = r * r;
    float sin_r = __builtin_fmaf(r, u * __builtin_fmaf(__builtin_fmaf(s7, u, s5), u, s3), r);
    float cos_r = __builtin_fmaf(u * u, __builtin_fmaf(__builtin_fmaf(c8, u, c6), u, c4), __builtin_fmaf(-0.5f, u, 1.0f));
    float v = (nbits & 1u) ? cos_r : sin_r;
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(v) ^ ((nbits & 2u) << 30));
}

// sin(x) for |x| below 4e5 (the render threads' phases in their near blocks), with fused multiply-adds: x is
// reduced by the nearest multiple n of pi, in three parts of pi, to r in [-pi/2, pi/2], where one odd polynomial
// (fitted for relative error there) gives sin(r), negated for odd n. Within 2 ulp of the exact sine; fewer
// operations than the quadrant form above, having no cosine to choose between. Call it only from code built for FMA.
__attribute__((always_inline)) inline float near_sinf_fma(float x) {
    constexpr float kOneOverPi = 0x1.45f306p-2f;
    constexpr float kRound = 12582912.0f;
    constexpr float kPiA = 0x1.921fb6p+1f;
    constexpr float kPiB = -0x1.777a5cp-24f;
    constexpr float kPiC = -0x1.ee58p-49f;
    constexpr float s3 = -0x1.555556p-3f;
    constexpr float s5 = 0x1.11110cp-7f;
    constexpr float s7 = -0x1.a017d4p-13f;
    constexpr float s9 = 0x1.716fdap-19f;
    constexpr float s11 = -0x1.9a5ba2p-26f;
    float q = __builtin_fmaf(x, kOneOverPi, kRound);
    std::uint32_t nbits = std::bit_cast<std::uint32_t>(q);
    float n = q - kRound;
    float r = __builtin_fmaf(-n, kPiA, x);
    r = __builtin_fmaf(-n, kPiB, r);
    r = __builtin_fmaf(-n, kPiC, r);
    float u = r * r;
    float p = __builtin_fmaf(__builtin_fmaf(__builtin_fmaf(__builtin_fmaf(s11, u, s9), u, s7), u, s5), u, s3);
    float s = __builtin_fmaf(r * u, p, r);
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(s) ^ (nbits << 31));
}
