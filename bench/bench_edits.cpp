// Sweep selection, the vertical band, the structural refresh and a large multiple removal on a table of 400 000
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

namespace {

constexpr int kPartials = 4000;
constexpr int kPoints = 100;

std::istringstream quiet_in;
std::ostringstream quiet_out;

void build_table() {
    con.bind(quiet_in, quiet_out);
    reset_table();
    reset_settings();
    reset_selection_state();
    flat = 1;
    bps = 1;
    for (int i = 0; i < kPartials; ++i) {
        std::vector<Breakpoint> p(kPoints);
        for (int j = 0; j < kPoints; ++j) {
            p[j].time = 0.01f * static_cast<float>(i % 50 + j);
            p[j].freq = 50.0f + static_cast<float>(i);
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

// Removes every second partial (2000 of 4000) in one multiple removal.
void BM_RemoveHalfThePartials(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        build_table();
        for (int i = 0; i < kPartials; i += 2) parray[static_cast<std::size_t>(i)][0].selected = 1;
        quiet_out.str("");
        state.ResumeTiming();
        remove3d(0, 0, 1);
    }
}
BENCHMARK(BM_RemoveHalfThePartials)->Unit(benchmark::kMillisecond);

}  // namespace
