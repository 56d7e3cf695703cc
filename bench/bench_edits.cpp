// Sweep selection, the vertical band, the structural refresh, large multiple removals, the transforms, generators
// and picks on tables of 400 000 breakpoints, each read against the plain walk over every breakpoint measured in
// the same run. The transforms include the refresh the menu runs after them. Last, the play model that every
// command publishes for live playback, against a plain copy of what it holds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <sstream>

#include "live/play_model.h"
#include "core/console.h"
#include "core/settings.h"
#include "core/table.h"
#include "edit/generators.h"
#include "edit/level_pitch_time.h"
#include "edit/pick.h"
#include "edit/refresh.h"
#include "edit/scaling.h"
#include "edit/selection.h"
#include "edit/structural.h"
#include "input/dialogue.h"
#include "core/selection_state.h"
#include "ratio_reporter.h"
#include "table_walk.h"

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
    walk_every_breakpoint(state);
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

void select_everything() {
    for (auto& p : parray)
        for (auto& b : p) b.selected = 1;
    selected = 1;
}

// A transform on the whole selection, with the menu's refresh; `odd` and even iterations alternate so that the
// table stays the same size and range however long the benchmark runs.
template <class Step>
void run_transform(benchmark::State& state, Step step) {
    build_table();
    select_everything();
    bool odd = false;
    for (auto _ : state) {
        step(odd);
        odd = !odd;
        quiet_out.str("");
    }
}

// The refreshes alone on the whole selection, the floor under every transform below.
void BM_PitchRefresh(benchmark::State& state) {
    run_transform(state, [](bool) { pitch_refresh(); });
}
BENCHMARK(BM_PitchRefresh);

void BM_TimeRefresh(benchmark::State& state) {
    run_transform(state, [](bool) { time_refresh(); });
}
BENCHMARK(BM_TimeRefresh);

void BM_FadeIn(benchmark::State& state) {
    run_transform(state, [](bool) {
        fade(1);
        compute_amp_range();
    });
}
BENCHMARK(BM_FadeIn);

void BM_Gain(benchmark::State& state) {
    run_transform(state, [](bool odd) {
        gain(odd ? 6 : -6);
        compute_amp_range();
    });
}
BENCHMARK(BM_Gain);

void BM_Pitch(benchmark::State& state) {
    run_transform(state, [](bool odd) {
        pitch(odd ? 0.5f : 2.0f);
        pitch_refresh();
    });
}
BENCHMARK(BM_Pitch);

void BM_VaPitch(benchmark::State& state) {
    run_transform(state, [](bool odd) {
        va_pitch(odd ? 0.5f : 2.0f);
        pitch_refresh();
    });
}
BENCHMARK(BM_VaPitch);

void BM_TimeShift(benchmark::State& state) {
    run_transform(state, [](bool odd) {
        timesh(odd ? -0.25f : 0.25f);
        recompute_all_phase();
    });
}
BENCHMARK(BM_TimeShift);

void BM_Scale(benchmark::State& state) {
    run_transform(state, [](bool odd) {
        float f = odd ? 0.5f : 2.0f;
        newscale(f, f, f);
        recompute_all_pitch();
        refresh_logfreq();
        time_refresh();
    });
}
BENCHMARK(BM_Scale);

void BM_Mirror(benchmark::State& state) {
    run_transform(state, [](bool) {
        mirror3d(2000);
        pitch_refresh();
    });
}
BENCHMARK(BM_Mirror);

void BM_PitchMirror(benchmark::State& state) {
    run_transform(state, [](bool) {
        mirror_pitch(450);
        pitch_refresh();
    });
}
BENCHMARK(BM_PitchMirror);

// Retrograde and reversal print one console line per exchange: 200 000 lines here.
void BM_Retro(benchmark::State& state) {
    run_transform(state, [](bool) {
        retro();
        time_refresh();
    });
}
BENCHMARK(BM_Retro);

void BM_Reverse(benchmark::State& state) {
    run_transform(state, [](bool) {
        reverse();
        time_refresh();
    });
}
BENCHMARK(BM_Reverse);

// A generator on the whole selection (4000 source runs), on a fresh table each time.
template <class Make>
void run_generator(benchmark::State& state, Make make) {
    for (auto _ : state) {
        state.PauseTiming();
        build_table();
        select_everything();
        quiet_out.str("");
        state.ResumeTiming();
        make();
    }
}

// 4000 copies, 400 000 new breakpoints.
void BM_Replicate(benchmark::State& state) {
    run_generator(state, [] { replicate_selections("-1"); });
}
BENCHMARK(BM_Replicate)->Unit(benchmark::kMillisecond);

// 8000 copies, 800 000 new breakpoints.
void BM_ArbitraryPartials(benchmark::State& state) {
    run_generator(state, [] { arbitrary_partials("2 3 q\n"); });
}
BENCHMARK(BM_ArbitraryPartials)->Unit(benchmark::kMillisecond);

// 12 000 harmonics, 1 200 000 new breakpoints.
void BM_Harmonics(benchmark::State& state) {
    run_generator(state, [] { artificial_harmonics(3, 'a', 1, 'r'); });
}
BENCHMARK(BM_Harmonics)->Unit(benchmark::kMillisecond);

void BM_PickBySize(benchmark::State& state) {
    build_table();
    for (auto _ : state) pick_by_size(">", 50);
}
BENCHMARK(BM_PickBySize);

void BM_PickByStartTime(benchmark::State& state) {
    build_table();
    for (auto _ : state) {
        pick_by_startTime(0.1f, 0.3f);
        quiet_out.str("");
    }
}
BENCHMARK(BM_PickByStartTime);

void BM_PickAlternate(benchmark::State& state) {
    build_table();
    for (auto _ : state) pick_alternate();
}
BENCHMARK(BM_PickAlternate);

}  // namespace

// Publishing the play model after an edit, beside a plain copy of the breakpoints it holds (the first 2047
// partials, into one preallocated-once array) and beside the gain edit it follows.
void BM_CopyHeldBreakpoints(benchmark::State& state) {
    build_table();
    const std::size_t held = std::min<std::size_t>(parray.size(), kMaxLiveCandidates - 1);
    for (auto _ : state) {
        std::vector<Breakpoint> copy;
        copy.reserve(held * kPoints);
        for (std::size_t i = 0; i < held; ++i) copy.insert(copy.end(), parray[i].begin(), parray[i].end());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_CopyHeldBreakpoints);

void BM_PublishPlayModel(benchmark::State& state) {
    build_table();
    for (auto _ : state) publish_play_model();
    reset_play_model();
}
BENCHMARK(BM_PublishPlayModel);

void BM_GainThenPublish(benchmark::State& state) {
    run_transform(state, [](bool odd) {
        gain(odd ? 6 : -6);
        compute_amp_range();
        publish_play_model();
    });
    reset_play_model();
}
BENCHMARK(BM_GainThenPublish);

RATIO_BENCHMARK_MAIN("BM_Baseline_WalkEveryBreakpoint")
