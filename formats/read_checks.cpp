// Strict number checks for the readers, on top of the tokeniser's lenient conversions.
#include "formats/read_checks.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/table.h"
#include "formats/tokens.h"

bool read_real_slow(std::string_view w, float& out) {
    // Forms from_chars does not take whole: a leading '+', hex, trailing characters, or no number at all.
    std::size_t used = 0;
    double v = c_strtod(w, &used);
    if (used == 0 || !within_file_bounds(v)) return false;
    out = static_cast<float>(v);
    return true;
}

bool read_count_slow(std::string_view w, int& out) {
    std::size_t i = (!w.empty() && (w[0] == '+' || w[0] == '-')) ? 1 : 0;
    if (i >= w.size() || w[i] < '0' || w[i] > '9') return false;
    out = to_int(w);
    return true;
}

Shown shown(std::string_view w) {
    return Shown{static_cast<int>(w.size() < 40 ? w.size() : 40), w.data()};
}

int failed_read() {
    reset_table();
    return -1;
}
