// Sweep selection, the vertical band, the structural refresh and large multiple removals on tables of 400 000
// breakpoints, each to be read against the plain walk over every breakpoint measured in the same run.
#include <benchmark/benchmark.h>

#include <sstream>

#include "core/console.h"
#include "core/settings.h"
#include "core/table.h"
#include "edit/refresh.h"
#include "edit/structural.h"
#include "view/selection.h"
#include "core/selection_state.h"
#include "ratio_reporter.h"

namespace {

constexpr int kPartials = 4000;
constexpr int kPoints = 100;

std::istringstream quiet_in;
std::ostringstream quiet_out;

// kPartials partials of kPoints breakpoints, or `count` partials of `points` breakpoints.
void build_table(int count = kPartials, int points = kPoints) {
    con.bind(quiet_in, quiet_out);
    reset_table();
    reset_settings();
    reset_selection_state();
    flat = 1;
    bps = 1;
    for (int i = 0; i < count; ++i) {
        std::vector<Breakpoint> p(static_cast<std::size_t>(points));
        for (int j = 0; j < points; ++j) {
            p[j].time = 0.01f * static_cast<float>(i % 50 + j);
            p[j].freq = 50.0f + static_cast<float>(i % 20000);
            p[j].amp = -30;
        }
        append_partial(std::move(p));
    }
    allocate_side_arrays();
    structural_refresh();
}

void BM_Baseline_WalkEveryBreakpoint(benchmark::State& state) {
    build_table();
    for (auto _ : state) {
        float sum = 0;
        for (const auto& p : parray)
            for (const auto& b : p) sum += b.time + b.freq;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_Baseline_WalkEveryBreakpoint);

void BM_SweepSelection(benchmark::State& state) {
    build_table();
    for (auto _ : state) findBreakpoints(0.25f, 0.5f, 0.1f, 0.6f);
}
BENCHMARK(BM_SweepSelection);

void BM_VerticalBand(benchmark::State& state) {
    build_table();
    findBreakpoints(0.25f, 0.5f, 0.1f, 0.6f);
    for (auto _ : state) select_vertical();
}
BENCHMARK(BM_VerticalBand);

void BM_StructuralRefresh(benchmark::State& state) {
    build_table();
    for (auto _ : state) structural_refresh();
}
BENCHMARK(BM_StructuralRefresh);

// Removes every second partial in one multiple removal: 2000 of 4000 partials of 100 breakpoints, and 40 000 of
// 80 000 partials of 5 breakpoints (the same 400 000 breakpoints as the baseline walks).
void BM_RemoveHalfThePartials(benchmark::State& state) {
    int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        build_table(count, kPartials * kPoints / count);
        for (int i = 0; i < count; i += 2) parray[static_cast<std::size_t>(i)][0].selected = 1;
        quiet_out.str("");
        state.ResumeTiming();
        remove3d(0, 0, 1);
    }
}
BENCHMARK(BM_RemoveHalfThePartials)->Arg(kPartials)->Arg(80000)->Unit(benchmark::kMillisecond);

}  // namespace

RATIO_BENCHMARK_MAIN("BM_Baseline_WalkEveryBreakpoint")
