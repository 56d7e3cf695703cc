// Undo steps on the table of bench_readers' SPEAR text (23198 partials of 300 breakpoints, about 7 million),
// against a baseline of one copy of the table plus one comparison of the copy with it, in the same run.
// BM_Gain10_Step runs a gain on 10 partials alone and recorded as the Gain menu entry records it (its binding's
// reach), BM_Gain10_WholeTableStep recorded with a copy of the whole table (the path of a command that notes nothing);
// BM_GainAll_* do the same for a gain on every partial, a command that changes the whole table. BM_Drag10_Step is
// one motion event of the Shift+middle drag on 10 selected partials inside its gesture's step, BM_Remove10_Step
// the Remove menu entry on 10 partials, each recorded as its binding records it. Counters: command_ms, the
// command alone; added_ms, what recording adds to it; step_over_partials, the bytes the step keeps over the
// changed partials' breakpoint bytes; peak_over_partials, the most the recording held at any moment (counted by
// the operator new below) over the same. BM_Undo and BM_Redo time taking the gain on 10 partials back and forth.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/selection_state.h"
#include "core/settings.h"
#include "core/table.h"
#include "core/undo_history.h"
#include "edit/direct.h"
#include "edit/level_pitch_time.h"
#include "edit/structural.h"
#include "input/menu.h"
#include "input/menu_commands.h"
#include "input/mouse_pick.h"
#include "ratio_reporter.h"

// ---------------------------------------------------------------------------------------------------------------
// Bytes in use through operator new, and the most in use since the last reset of the peak.

namespace {
std::atomic<std::size_t> live_bytes{0}, peak_bytes{0};

void count_in(void* p) {
    const std::size_t now = live_bytes.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) +
                            malloc_usable_size(p);
    std::size_t peak = peak_bytes.load(std::memory_order_relaxed);
    while (now > peak && !peak_bytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}
void count_out(void* p) {
    if (p) live_bytes.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
}
}  // namespace

#if defined(__GNUC__) && !defined(__clang__)
// The replacements below pair malloc with free themselves.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    count_in(p);
    return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    void* p = std::malloc(n ? n : 1);
    if (p) count_in(p);
    return p;
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { count_out(p), std::free(p); }
void operator delete[](void* p) noexcept { count_out(p), std::free(p); }
void operator delete(void* p, std::size_t) noexcept { count_out(p), std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { count_out(p), std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { count_out(p), std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { count_out(p), std::free(p); }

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
    sweepSelect = selected = 1;
    reset_history();
}

// Selects every partial, or ten spread over the table; returns the breakpoint bytes of the selected partials.
double select_partials(bool all) {
    build_spear_table();
    double bytes = 0;
    for (int p = 0; p < partials; ++p) {
        const bool on = all || p % (partials / kChanged) == 0;
        auto& pts = parray[static_cast<std::size_t>(p)];
        for (auto& b : pts) b.selected = on ? 1 : 0;
        if (on) bytes += static_cast<double>(pts.size() * sizeof(Breakpoint));
    }
    return bytes;
}

// The reach the menu entry `code` of `commands` declares.
StepReach menu_reach(std::span<const MenuBinding> commands, int code) {
    for (const MenuBinding& b : commands)
        if (b.code == code) return b.reach;
    return StepReach::table;
}
StepReach gain_reach() { return menu_reach(process_menu_commands(), kMenuGain); }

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

// What recording added to each recorded benchmark (seconds per command), for the summary.
std::map<std::string, double> added;

// A command measured alone and recorded: run(sign) with sign +1 and -1 in turn (so that a gain of +1 dB and
// one of -1 dB leave levels where they were). A command that cannot be run backwards (undo_after) is taken back
// by undoing its step, untimed; run alone, it runs inside a step whose start and end are not timed.
struct Edit {
    const char* step;
    StepReach reach;
    void (*run)(int sign);
    bool undo_after = false;
};

// Each iteration runs the command once alone and once recorded, timing each, so that what recording adds is
// measured against the command in the same moments; each step is forgotten, untimed, before the next.
void recorded_steps(benchmark::State& state, const char* name, bool all, const Edit& edit) {
    using Clock = std::chrono::steady_clock;
    const double changed = select_partials(all);
    reset_history();
    double kept = 0, peak = 0;
    Clock::duration alone{}, recorded{};
    bool alone_first = true;
    for (auto _ : state) {
        // Which of the two runs first alternates, so that neither always finds the other's traces in the caches.
        auto run_alone = [&] {
            if (edit.undo_after) begin_step(edit.step);
            auto t0 = Clock::now();
            edit.run(alone_first ? 1 : -1);
            alone += Clock::now() - t0;
            if (edit.undo_after) end_step(), undo_step();
        };
        if (alone_first) run_alone();
        const std::size_t before = live_bytes.load(std::memory_order_relaxed);
        peak_bytes.store(before, std::memory_order_relaxed);
        auto t0 = Clock::now();
        begin_step(edit.step, edit.reach);
        edit.run(alone_first ? -1 : 1);
        end_step();
        recorded += Clock::now() - t0;
        peak = std::max(peak, static_cast<double>(peak_bytes.load(std::memory_order_relaxed) - before));
        state.PauseTiming();
        kept = static_cast<double>(history_bytes());
        if (edit.undo_after) undo_step();
        reset_history();
        state.ResumeTiming();
        if (!alone_first) run_alone();
        alone_first = !alone_first;
    }
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    added[name] = std::chrono::duration<double>(recorded - alone).count() / n;
    state.counters["command_ms"] = std::chrono::duration<double, std::milli>(alone).count() / n;
    state.counters["added_ms"] = added[name] * 1e3;
    state.counters["step_over_partials"] = kept / changed;
    state.counters["peak_over_partials"] = peak / changed;
    reset_history();
}

void gain_steps(benchmark::State& state, const char* name, bool all, StepReach reach) {
    recorded_steps(state, name, all, Edit{"Gain", reach, [](int sign) { gain(static_cast<float>(sign)); }});
}

void BM_Gain10_Step(benchmark::State& s) { gain_steps(s, "gain on 10 partials", false, gain_reach()); }
void BM_Gain10_WholeTableStep(benchmark::State& s) {
    gain_steps(s, "gain on 10 partials, whole-table copy", false, StepReach::table);
}
void BM_GainAll_Step(benchmark::State& s) { gain_steps(s, "gain on every partial", true, gain_reach()); }
void BM_GainAll_WholeTableStep(benchmark::State& s) {
    gain_steps(s, "gain on every partial, whole-table copy", true, StepReach::table);
}
BENCHMARK(BM_Gain10_Step)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gain10_WholeTableStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GainAll_Step)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GainAll_WholeTableStep)->Unit(benchmark::kMillisecond);

// One motion event of a Shift+middle drag in the flat breakpoint view, 2 % of the height up or down: the
// selected partials' frequencies move and the table's ranges are refreshed.
void BM_Drag10_Step(benchmark::State& s) {
    flat = bps = 1;
    X = 0, Y = 1;
    recorded_steps(s, "drag step on 10 partials", false,
                   Edit{"Move selected partials", middle_drag_reach(),
                        [](int sign) { move_selected_breakpoints(0, 0, 0.02f * static_cast<float>(sign), 0); }});
    flat = bps = 0;
}
// Remove on 10 selected partials, taken back by undoing its step.
void BM_Remove10_Step(benchmark::State& s) {
    recorded_steps(s, "remove of 10 partials", false,
                   Edit{"Remove", menu_reach(edit_menu_commands(), kMenuRemove), [](int) { remove3d(0, 0, 1); },
                        true});
}
BENCHMARK(BM_Drag10_Step)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Remove10_Step)->Unit(benchmark::kMillisecond);

// One gain step on 10 partials recorded once; each iteration takes it back (BM_Undo) or forth (BM_Redo) and,
// untimed, the other way again.
template <bool Undo>
void undo_or_redo(benchmark::State& state) {
    select_partials(false);
    reset_history();
    begin_step("Gain", gain_reach());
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

// What recording adds to each gain: the recorded run less the command alone, interleaved in one benchmark.
void summary(const BenchTimes&) {
    for (const auto& [name, seconds] : added) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
        print_goal("added to a " + name, text, name == "gain on 10 partials" ? "<= 2 ms" : "none: for comparison");
    }
}

}  // namespace

RATIO_BENCHMARK_MAIN_WITH("BM_Baseline_CopyAndCompare", summary)
