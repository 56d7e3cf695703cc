// The baseline of the load benchmarks: every word of a stream split off in place and converted with
// std::from_chars, the least any reader of the text must do.
#pragma once

#include <benchmark/benchmark.h>

#include <charconv>
#include <string_view>

#include "formats/tokens.h"

inline void convert_every_word(const TokenStream& ts) {
    double sum = 0;
    for (TokenCursor c(ts); c.remaining();) {
        std::string_view w = c.next();
        double v = 0;
        std::from_chars(w.data(), w.data() + w.size(), v);
        sum += v;
    }
    benchmark::DoNotOptimize(sum);
}
