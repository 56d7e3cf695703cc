// printf's fixed-point and integer conversions ("%W.Pf", "%d") written with std::to_chars: the same bytes,
// without parsing a format string per number, for the exporters' inner loops.
#pragma once

#include <charconv>
#include <cstddef>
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

// Writes v as printf("%d", v) does.
inline char* put_int(char* p, int v) { return std::to_chars(p, p + kNumberRoom, v).ptr; }
