// Loading and evaluating a large LISP partial list, against only tokenising and converting the same bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "core/console.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/table.h"
#include "formats/lisp_reader.h"
#include "formats/tokens.h"
#include "ratio_reporter.h"
#include "word_baseline.h"

namespace {

// Together these give 20000 * 500 = 10 million breakpoints, which is about 300 MB of text.
constexpr int kPartials = 20000;
constexpr int kPoints = 500;

// A plausible inharmonic analysis laid out as the program's own writer lays it out.
const std::string& lisp_text() {
    static const std::string text = [] {
        std::string s;
        // Each breakpoint line is 30 bytes (three 9-wide fields, two tabs, a newline), so 32 per
        // point also covers the list headers and closing brackets without the string growing.
        s.reserve(static_cast<std::size_t>(kPartials) * kPoints * 32);
        char line[96];
        s += "( PARTIALS\t" + std::to_string(kPartials) + "\n";
        for (int p = 0; p < kPartials; ++p) {
            s += "( POINTS\t" + std::to_string(kPoints) + "\n";
            // The remainders vary the partials repeatably without a random generator: base
            // frequencies run from 50 to 21663.2 and start times from 0 to 5.6, so every value
            // still fits its 9-character field.
            double f0 = 50.0 + (p % 997) * 21.7, t0 = (p % 113) * 0.05;
            for (int j = 0; j < kPoints; ++j) {
                int n = std::snprintf(line, sizeof line, "%9.3f\t%9.3f\t%9.3f\n", t0 + j * 0.01,
                                      f0 * (1.0 + 0.001 * (j % 7)), -20.0 - (j % 40));
                s.append(line, static_cast<std::size_t>(n));
            }
            s += ")\n";
        }
        s += ")\n";
        return s;
    }();
    return text;
}

std::ostringstream sink;
std::istringstream no_input;

void BM_TokeniseAndConvert(benchmark::State& state) {
    const std::string& text = lisp_text();
    for (auto _ : state) {
        TokenStream ts;
        ts.text = text;
        tokenize(ts);
        convert_every_word(ts);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_LoadAndEvaluate(benchmark::State& state) {
    const std::string& text = lisp_text();
    con.bind(no_input, sink);
    for (auto _ : state) {
        // Each pass must start from an empty table; the last pass's table is left in place for the
        // partials counter below.
        reset_table();
        TokenStream ts;
        ts.text = text;
        tokenize(ts);
        if (read_lisp_file(ts) != 0) state.SkipWithError("read failed");
        evaluate_table();
        // Drops the pass's console output so that it does not pile up over the iterations.
        sink.str("");
        benchmark::DoNotOptimize(partials);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["partials"] = partials;
}

}  // namespace

// The iteration count becomes part of the registered name, so changing the 3 means changing the
// "/iterations:3" strings in summary and in the main macro too.
BENCHMARK(BM_TokeniseAndConvert)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadAndEvaluate)->Unit(benchmark::kMillisecond)->Iterations(3);

// The load's time over the baseline's, beside the goal.
void summary(const BenchTimes& t) {
    auto base = t.find("BM_TokeniseAndConvert/iterations:3"), load = t.find("BM_LoadAndEvaluate/iterations:3");
    // A filtered run may lack either benchmark; then no ratio is printed.
    if (base == t.end() || load == t.end() || base->second <= 0) return;
    char value[32];
    std::snprintf(value, sizeof value, "%.2fx", load->second / base->second);
    print_goal("LISP list: load + evaluate / tokenise + convert", value, "<= 1.5x");
}

RATIO_BENCHMARK_MAIN_WITH("BM_TokeniseAndConvert/iterations:3", summary)
