// The generated SPEAR partials text the reader and batch benchmarks load: about 200 MB of partials of 300 points.
#pragma once

#include <charconv>
#include <cstddef>
#include <random>
#include <string>

namespace spear_bench {

// Builds the text in one string: a header with the partial count, then for each partial a line of
// index, point count, start and end time, followed by its point lines; the put overloads append
// each number.
constexpr std::size_t kTargetBytes = 200u << 20;

inline void put(std::string& s, double v, int decimals = 6) {
    char buf[64];
    // to_chars writes no terminating NUL, so the append ends at r.ptr.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    s.append(buf, r.ptr);
}
inline void put(std::string& s, long v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    s.append(buf, r.ptr);
}

// SPEAR partials text: partials of 300 points 10 ms apart, in SPEAR's layout.
inline std::string spear_partials_text() {
    // The fixed seed repeats the same draws on every call.
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(0, 1);
    const int points = 300;
    const std::size_t per_partial = 40 + points * 30;
    // The count precedes the data, so it comes from an estimated size: 209715200 / 9040 gives
    // 23198 partials.
    const long count = static_cast<long>(kTargetBytes / per_partial);
    std::string s = "par-text-partials-format\npoint-type time frequency amplitude\npartials-count ";
    s.reserve(kTargetBytes + (1 << 20));
    put(s, count);
    s += "\npartials-data\n";
    for (long i = 0; i < count; ++i) {
        double start = u(rng) * 100, f = 50 + u(rng) * 5000;
        put(s, i);
        s += ' ';
        // A plain int would be ambiguous between the long and double overloads.
        put(s, static_cast<long>(points));
        s += ' ';
        put(s, start);
        s += ' ';
        // The last point lies 299 steps on, at start + 2.99.
        put(s, start + (points - 1) * 0.01);
        s += '\n';
        for (int j = 0; j < points; ++j) {
            put(s, start + j * 0.01);
            s += ' ';
            put(s, f * (1 + 0.001 * u(rng)));
            s += ' ';
            put(s, 0.2 * u(rng));
            s += '\n';
        }
    }
    return s;
}

}  // namespace spear_bench
