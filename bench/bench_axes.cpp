// Axis ticks and labels of one frame (the scene builder, no GL) for a normal analysis, for the longest range still
// ticked at every second, and for absurd ranges (1e8 s, 1 GHz, a billion dB), whose ticks are spaced wider: the
// absurd frame must cost no more than the longest normal one, measured against it in the same run.
#include <benchmark/benchmark.h>

#include "core/settings.h"
#include "core/table.h"
#include "ratio_reporter.h"
#include "view/scene.h"
#include "view/view_state.h"

namespace {

// A two-breakpoint table spanning 0 .. end s, 1 .. top Hz and 0 .. quiet dB, with the ranges a load computes.
void make_range(float end, float top, float quiet) {
    reset_table();
    reset_settings();
    append_partial({Breakpoint{0, 1, 0, 0, 0, 0}, Breakpoint{end, top, quiet, 0, 0, 0}});
    allocate_side_arrays();
    compute_amp_range();
    recompute_times();
    recompute_all_pitch();
    refresh_logfreq();
}

void build_axes_of(benchmark::State& state, float end, float top, float quiet) {
    make_range(end, top, quiet);
    logpos = static_cast<std::int16_t>(state.range(0));
    DrawList list;
    for (auto _ : state) {
        list.clear();
        build_axes(list, gCamera);
        benchmark::DoNotOptimize(list.verts.data());
    }
    state.counters["vertices"] = static_cast<double>(list.verts.size());
    state.counters["labels"] = static_cast<double>(list.labels.size());
}

void BM_Baseline_LongestRangeTickedEverySecond(benchmark::State& state) {
    build_axes_of(state, 20000, 22050, -140);
}
void BM_Normal_TenSeconds(benchmark::State& state) { build_axes_of(state, 10, 22050, -140); }
void BM_Absurd_1e8Seconds(benchmark::State& state) { build_axes_of(state, 1e8f, 22050, -140); }
void BM_Absurd_Gigahertz(benchmark::State& state) { build_axes_of(state, 10, 1e9f, -140); }
void BM_Absurd_BillionDecibels(benchmark::State& state) { build_axes_of(state, 10, 22050, -1e9f); }
void BM_Absurd_AllThree(benchmark::State& state) { build_axes_of(state, 1e8f, 1e9f, -1e9f); }

}  // namespace

BENCHMARK(BM_Baseline_LongestRangeTickedEverySecond)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Normal_TenSeconds)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Absurd_1e8Seconds)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Absurd_Gigahertz)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Absurd_BillionDecibels)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Absurd_AllThree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

RATIO_BENCHMARK_MAIN("BM_Baseline_LongestRangeTickedEverySecond/0")
