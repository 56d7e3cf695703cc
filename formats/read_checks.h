// Checks the readers share: strict forms of the lenient number conversions, the bounds of the values a table may
// hold, and the empty table a failed read leaves.
#pragma once

#include <cmath>
#include <cstddef>
#include <string_view>

#include "core/bounds.h"
#include "formats/tokens.h"

// Slack allowed for partial and track indices beyond the number of words in the file: indices that never
// occur become empty partials, so an index bounds memory, not the file.
constexpr std::size_t kIndexSlack = 65536;

// The word's leading numeric part as the C library converts it (to_double); false when the word has no
// leading numeric part, or the value is not finite or beyond kMaxFileMagnitude.
bool read_real_slow(std::string_view w, float& out);
inline bool read_real(std::string_view w, float& out) {
    // Plain decimal forms in place; the rest take the C library's way.
    double v = 0;
    if (!plain_decimal(w, v)) return read_real_slow(w, out);
    if (!within_file_bounds(v)) return false;
    out = static_cast<float>(v);
    return true;
}
// The word's leading integer as atoi converts it (to_int); false when the word does not begin with digits
// after an optional sign.
bool read_count_slow(std::string_view w, int& out);
inline bool read_count(std::string_view w, int& out) {
    // Short plain digit words, the common case, are read in place.
    if (!w.empty() && w.size() <= 9) {
        int v = 0;
        std::size_t i = 0;
        for (; i < w.size() && w[i] >= '0' && w[i] <= '9'; ++i) v = v * 10 + (w[i] - '0');
        if (i == w.size()) {
            out = v;
            return true;
        }
    }
    return read_count_slow(w, out);
}
// The word as an error message shows it (printf "%.*s"), cut to 40 characters.
struct Shown {
    int len;
    const char* data;
};
Shown shown(std::string_view w);

// Ends a failed read: empties the table, so nothing half built survives it, and returns -1.
int failed_read();
