// Undo steps on the table of bench_readers' SPEAR text (23198 partials of 300 breakpoints, about 7 million),
// against a baseline of one copy of the table plus one comparison of the copy with it, in the same run.
// BM_GainStep times only what recording adds to a gain on 10 partials (begin_step + end_step); its counter
// step_over_partials is the memory the step holds over those 10 partials' breakpoint bytes. BM_Undo and BM_Redo
// time taking that step back and forth.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <sstream>
#include <vector>

#include "core/console.h"
#include "core/selection_state.h"
#include "core/settings.h"
#include "core/table.h"
#include "core/undo_history.h"
#include "edit/level_pitch_time.h"
#include "ratio_reporter.h"

namespace {

constexpr int kPoints = 300;
constexpr int kChanged = 10;

std::istringstream quiet_in;
std::ostringstream quiet_out;

// The partials bench_readers writes as SPEAR text (same count, lengths, spacing and random starts and
// frequencies), installed as the reader leaves them and evaluated.
void build_spear_table() {
    static bool built = false;
    if (built) return;
    built = true;
    con.bind(quiet_in, quiet_out);
    reset_table();
    reset_settings();
    reset_selection_state();
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(0, 1);
    const long count = static_cast<long>((200u << 20) / (40 + kPoints * 30));
    for (long i = 0; i < count; ++i) {
        double start = u(rng) * 100, f = 50 + u(rng) * 5000;
        std::vector<Breakpoint> p(kPoints);
        for (int j = 0; j < kPoints; ++j) {
            p[j].time = static_cast<float>(start + j * 0.01);
            p[j].freq = static_cast<float>(f * (1 + 0.001 * u(rng)));
            p[j].amp = static_cast<float>(amp2db(0.2 * u(rng)));
        }
        append_partial(std::move(p));
    }
    allocate_side_arrays();
    recompute_times();
    recompute_all_pitch();
    refresh_logfreq();
    averages(partials);
    // Ten partials spread over the table are selected for the gain.
    for (int k = 0; k < kChanged; ++k) {
        int p = k * (partials / kChanged);
        for (auto& b : parray[static_cast<std::size_t>(p)]) b.selected = 1;
    }
    sweepSelect = selected = 1;
    reset_history();
}

bool same_bits(const std::vector<std::vector<Breakpoint>>& a) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].size() != parray[i].size() ||
            std::memcmp(a[i].data(), parray[i].data(), a[i].size() * sizeof(Breakpoint)) != 0)
            return false;
    return true;
}

void BM_Baseline_CopyAndCompare(benchmark::State& state) {
    build_spear_table();
    for (auto _ : state) {
        std::vector<std::vector<Breakpoint>> copy = parray;
        auto np = npoints;
        auto ev = peval;
        auto xa = xarray;
        benchmark::DoNotOptimize(same_bits(copy));
        benchmark::DoNotOptimize(np.data());
        benchmark::DoNotOptimize(ev.data());
        benchmark::DoNotOptimize(xa.data());
    }
    state.counters["breakpoints"] = static_cast<double>(partials) * kPoints;
}
BENCHMARK(BM_Baseline_CopyAndCompare)->Unit(benchmark::kMillisecond);

void BM_GainStep(benchmark::State& state) {
    build_spear_table();
    reset_history();
    float level = 1;
    double bytes = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        begin_step("Gain");
        auto t1 = std::chrono::steady_clock::now();
        gain(level);
        level = -level;
        auto t2 = std::chrono::steady_clock::now();
        const std::size_t held = history_bytes();
        end_step();
        auto t3 = std::chrono::steady_clock::now();
        bytes = static_cast<double>(history_bytes() - held);
        state.SetIterationTime(std::chrono::duration<double>((t1 - t0) + (t3 - t2)).count());
    }
    const double changed = static_cast<double>(kChanged) * kPoints * sizeof(Breakpoint);
    state.counters["step_over_partials"] = bytes / changed;
    state.counters["step_bytes"] = bytes;
    reset_history();
}
BENCHMARK(BM_GainStep)->UseManualTime()->Unit(benchmark::kMillisecond);

// One gain step recorded once; each iteration takes it back (BM_Undo) or forth (BM_Redo) and, untimed, the other
// way again.
template <bool Undo>
void undo_or_redo(benchmark::State& state) {
    build_spear_table();
    reset_history();
    begin_step("Gain");
    gain(1);
    end_step();
    if (!Undo) undo_step();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Undo ? undo_step() : redo_step());
        state.PauseTiming();
        if (Undo)
            redo_step();
        else
            undo_step();
        state.ResumeTiming();
    }
    if (!Undo) redo_step();
    undo_step();
    reset_history();
}
void BM_Undo(benchmark::State& state) { undo_or_redo<true>(state); }
void BM_Redo(benchmark::State& state) { undo_or_redo<false>(state); }
BENCHMARK(BM_Undo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redo)->Unit(benchmark::kMillisecond);

}  // namespace

RATIO_BENCHMARK_MAIN("BM_Baseline_CopyAndCompare")
