// printf's fixed-point and integer conversions ("%W.Pf", "%d") written with std::to_chars: the same bytes,
// without parsing a format string per number, for the exporters' inner loops.
#pragma once

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Room one number may need: the longest "%.Pf" of a double (sign, 309 digits, point, up to 12 decimals).
constexpr std::size_t kNumberRoom = 336;

// Writes v as printf("%*.*f", width, precision, v) does (blank padding on the left, "nan" and "inf" spelled the
// same way) at p, which must have kNumberRoom bytes; returns the end of the text.
inline char* put_fixed(char* p, double v, int precision, int width = 0) {
    auto r = std::to_chars(p, p + kNumberRoom, v, std::chars_format::fixed, precision);
    std::size_t n = static_cast<std::size_t>(r.ptr - p);
    if (n < static_cast<std::size_t>(width)) {
        std::size_t pad = static_cast<std::size_t>(width) - n;
        std::memmove(p + pad, p, n);
        std::memset(p, ' ', pad);
        n += pad;
    }
    return p + n;
}

// The same text for a float with 0 to 6 decimals, without the general conversion: a float times 10^precision
// is exact in a double (24 significant bits times at most 5^6 < 2^14, and the power of two), so rounding that
// product to an integer, ties to even as printf rounds the exact value, gives printf's digits.
inline char* put_fixed_float(char* p, float v, int precision, int width = 0) {
    static constexpr double kScale[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    const double x = static_cast<double>(v) * kScale[precision];
    if (!(std::fabs(x) < 1e15)) return put_fixed(p, v, precision, width);  // large, infinite or NaN
    std::uint64_t n = static_cast<std::uint64_t>(std::fabs(std::nearbyint(x)));
    char tmp[32];
    char* const e = tmp + sizeof tmp;
    char* s = e;
    for (int i = 0; i < precision; ++i) {
        *--s = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    if (precision > 0) *--s = '.';
    do {
        *--s = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n);
    if (std::signbit(v)) *--s = '-';
    std::size_t len = static_cast<std::size_t>(e - s);
    if (len < static_cast<std::size_t>(width)) {
        std::size_t pad = static_cast<std::size_t>(width) - len;
        std::memset(p, ' ', pad);
        p += pad;
    }
    std::memcpy(p, s, len);
    return p + len;
}

// Writes v as printf("%d", v) does.
inline char* put_int(char* p, int v) { return std::to_chars(p, p + kNumberRoom, v).ptr; }
