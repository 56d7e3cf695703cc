// One motion step of each middle-button drag, a click pick, an arrow nudge and a harmonize press on a table of
// 400 000 breakpoints, read against the plain walk over every breakpoint measured in the same run. A drag step
// runs once per motion event, so its time bounds how smoothly a drag follows the pointer.
#include <benchmark/benchmark.h>

#include <sstream>

#include "core/console.h"
#include "core/selection_state.h"
#include "core/settings.h"
#include "core/table.h"
#include "edit/direct.h"
#include "edit/harmonize.h"
#include "edit/refresh.h"
#include "ratio_reporter.h"
#include "table_walk.h"
#include "view/pick.h"
#include "view/view_state.h"

namespace {

constexpr int kPartials = 4000;
constexpr int kPoints = 100;

std::istringstream quiet_in;
std::ostringstream quiet_out;

// kPartials partials of kPoints breakpoints in the editing view, every tenth partial selected; partial 0 picked
// twice as the source of the harmonize press.
void build_table() {
    con.bind(quiet_in, quiet_out);
    reset_table();
    reset_settings();
    reset_selection_state();
    reset_view_state();
    flat = 1;
    bps = 1;
    X = 1;
    for (int i = 0; i < kPartials; ++i) {
        std::vector<Breakpoint> p(static_cast<std::size_t>(kPoints));
        for (int j = 0; j < kPoints; ++j) {
            p[j].time = 0.01f * static_cast<float>(i % 50 + j);
            p[j].freq = 50.0f + static_cast<float>(i % 20000);
            p[j].amp = -30;
        }
        append_partial(std::move(p));
    }
    allocate_side_arrays();
    structural_refresh();
    for (int i = 1; i < kPartials; i += 10) {
        for (auto& b : parray[i]) b.selected = 1;
        peval[i].selected = 1;
    }
    selected = sweepSelect = 1;
    int picks[5] = {0, 10, 0, 40, 2};
    std::copy(picks, picks + 5, foundSubscriptions);
    found = directSelect = 1;
}

void BM_Baseline_WalkEveryBreakpoint(benchmark::State& state) {
    build_table();
    walk_every_breakpoint(state);
}
BENCHMARK(BM_Baseline_WalkEveryBreakpoint);

// Up one pixel's worth and back, so the table stays where it was.
void BM_PickedDragStep(benchmark::State& state) {
    build_table();
    float dy = 0.001f;
    for (auto _ : state) {
        move_picked_breakpoints(0, 0, dy, 0);
        dy = -dy;
    }
}
BENCHMARK(BM_PickedDragStep);

void BM_SelectedDragStep(benchmark::State& state) {
    build_table();
    float d = 0.001f;
    for (auto _ : state) {
        move_selected_breakpoints(d, 0, d, 0);
        d = -d;
    }
}
BENCHMARK(BM_SelectedDragStep);

void BM_ClickPick(benchmark::State& state) {
    build_table();
    for (auto _ : state) {
        square[0] = square[2] = 1;
        findSingleBreakpoint(0, 0.5f, 0, 0.5f);
        quiet_out.str("");
    }
}
BENCHMARK(BM_ClickPick);

void BM_Nudge(benchmark::State& state) {
    build_table();
    foundSubscriptions[4] = 1;
    bool up = true;
    for (auto _ : state) {
        up ? upfreq() : downfreq();
        up = !up;
    }
}
BENCHMARK(BM_Nudge);

void BM_HarmonizePress(benchmark::State& state) {
    build_table();
    for (auto _ : state) partialsHarmonize(-1);
}
BENCHMARK(BM_HarmonizePress);

}  // namespace

RATIO_BENCHMARK_MAIN("BM_Baseline_WalkEveryBreakpoint")
