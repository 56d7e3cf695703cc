// The live oscillator bank: 2047 sounding candidates, 512-frame blocks at 44.1 kHz (11.61 ms of sound each),
// held still (a MIDI key, a resting mouse) and gliding (scrubbing), against the plain per-frame, per-candidate
// loop in the same run. Before timing, the polynomial bank's samples are checked against the table loop's: the
// same phases, and each frame within the table's largest step between neighbours times the sum of the
// amplitudes, or the run stops. The gliding bank is also set against a minimal hand-written kernel of the same
// operations in the same run (live_minimal.h), which holds on any machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <random>
#include <vector>

#include "live/live_gen.h"
#include "live/live_lanes.h"
#include "live/live_sine.h"
#include "live/sine_table.h"
#include "live_minimal.h"
#include "ratio_reporter.h"

namespace {

constexpr int kCandidates = 2047;
constexpr std::uint32_t kFrames = 512;
constexpr double kBlockSeconds = kFrames / 44100.0;

// Two snapshots of the same partials a little apart in time.
struct Snapshots {
    std::vector<Candidate> a, b;
    Snapshots() : a(kCandidates), b(kCandidates) {
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> freq(40, 16000), amp(0.0001f, 0.0005f), drift(0.97f, 1.03f);
        for (int i = 0; i < kCandidates; ++i) {
            a[i].active = b[i].active = 1;
            a[i].freq = freq(rng);
            a[i].amp = amp(rng);
            b[i].freq = a[i].freq * drift(rng);
            b[i].amp = a[i].amp * drift(rng);
        }
    }
};
const Snapshots& snapshots() {
    static Snapshots s;
    return s;
}

std::map<std::string, double> budget;  // per benchmark, the block's share of its 11.61 ms (%)

// The time per block since `begin`, as counters and as the block's share of its budget.
void report_block_time(benchmark::State& state, const char* name, std::chrono::steady_clock::time_point begin) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const double per_block = seconds / static_cast<double>(state.iterations());
    state.counters["ms_per_callback"] = per_block * 1e3;
    state.counters["budget_pct"] = 100 * per_block / kBlockSeconds;
    budget[name] = 100 * per_block / kBlockSeconds;
}

using Render = void (*)(LiveGen&, const Candidate*, int, float*, std::uint32_t, float);

LiveGen& fresh_gen() {
    static LiveGen g;
    g.state = 2;
    g.phases.fill(0);
    g.prev_amps.fill(0);
    g.prev_freqs.fill(0);
    return g;
}

// The largest step between neighbouring entries of the sine table: how far apart the table's samples of
// nearby phases can be, and the bound the polynomial bank must keep to against the table loop.
float table_step() {
    float step = 0;
    for (std::size_t i = 0; i < Sin.size(); ++i) step = std::max(step, std::fabs(Sin[(i + 1) % Sin.size()] - Sin[i]));
    return step;
}

// Six blocks through both banks: the phases must agree exactly and each frame within the table's step times the
// sum of the oscillators' amplitudes, or the run stops. Returns the largest difference over its bound.
double worst_over_bound = 0;
void check_within_bound() {
    static LiveGen x, y;
    std::vector<float> fx(kFrames), fy(kFrames);
    const Snapshots& s = snapshots();
    const float step = table_step();
    for (int block = 0; block < 6; ++block) {
        const Candidate* c = (block % 2 ? s.b : s.a).data();
        double amps = 0;
        for (int i = 0; i < kCandidates; ++i)
            amps += std::max(std::fabs(y.prev_amps[static_cast<std::size_t>(i)]), std::fabs(c[i].amp));
        x.state = y.state = block == 0 ? 1 : 2;
        render_bank(x, c, kCandidates, fx.data(), kFrames, 1.0f);
        render_bank_naive(y, c, kCandidates, fy.data(), kFrames, 1.0f);
        const double bound = step * amps;
        for (std::uint32_t k = 0; k < kFrames; ++k) {
            double d = std::fabs(static_cast<double>(fx[k]) - fy[k]);
            worst_over_bound = std::max(worst_over_bound, d / bound);
            if (d > bound) {
                std::fprintf(stderr, "block %d frame %u: %.9g and %.9g differ by more than %.3g\n", block, k, fx[k], fy[k], bound);
                std::exit(1);
            }
        }
        for (int i = 0; i < kCandidates; ++i)
            if (x.phases[static_cast<std::size_t>(i)] != y.phases[static_cast<std::size_t>(i)]) {
                std::fprintf(stderr, "block %d: phase of candidate %d differs\n", block, i);
                std::exit(1);
            }
    }
}

void run(benchmark::State& state, const char* name, Render render, bool glide) {
    if (Sin.empty()) {
        makeSin(44100);
        check_within_bound();
    }
    LiveGen& g = fresh_gen();
    const Snapshots& s = snapshots();
    std::vector<float> out(kFrames);
    render(g, s.a.data(), kCandidates, out.data(), kFrames, 1.0f);  // the targets are in place
    bool flip = false;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const Candidate* c = (glide && (flip = !flip)) ? s.b.data() : s.a.data();
        render(g, c, kCandidates, out.data(), kFrames, 1.0f);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    report_block_time(state, name, begin);
}

// The gliding block of the snapshots as the minimal kernel takes it: the bank's steps and ramps across one block
// from snapshot a to b, phases in quarter entries, in whole pairs of the widest groups.
live_minimal::Glide minimal_glide(int len) {
    const Snapshots& s = snapshots();
    const live_lanes::PhaseScale scale = live_lanes::phase_scale(len);
    live_minimal::Glide g;
    const std::size_t lanes = (kCandidates + 31) / 32 * 32;
    g.phase.assign(lanes, 0);
    g.freq.assign(lanes, 0);
    g.freq_step.assign(lanes, 0);
    g.amp.assign(lanes, 0);
    g.amp_step.assign(lanes, 0);
    const float per_hz = static_cast<float>(len) / 44100.0f;
    std::mt19937 rng(5);
    for (std::size_t i = 0; i < static_cast<std::size_t>(kCandidates); ++i) {
        const auto p = static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(len));
        g.phase[i] = static_cast<std::uint32_t>(4 * ((p + scale.offset) % len));
        g.freq[i] = s.a[i].freq * per_hz;
        g.freq_step[i] = (s.b[i].freq - s.a[i].freq) * per_hz / static_cast<float>(kFrames);
        g.amp[i] = s.a[i].amp;
        g.amp_step[i] = (s.b[i].amp - s.a[i].amp) / static_cast<float>(kFrames);
    }
    g.period4 = scale.period4;
    g.exponent = scale.exponent;
    g.bias = scale.bias;
    for (int t = 0; t < 6; ++t) g.coef[t] = scale.coef[t];
    return g;
}

void minimal(benchmark::State& state, const char* name, live_minimal::BlockFn block) {
    if (!block) {
        state.SkipWithError("no AVX2 or AVX-512: no minimal kernel");
        return;
    }
    static_assert(live_minimal::kFrames == kFrames);
    if (Sin.empty()) makeSin(44100);
    const live_minimal::Glide g = minimal_glide(static_cast<int>(Sin.size()));
    std::vector<std::uint32_t> phase = g.phase;
    std::vector<float> out(kFrames);
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), 0.0f);
        block(g, phase, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    report_block_time(state, name, begin);
}

bool has_avx512() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
}

void BM_MinimalGlide(benchmark::State& s) { minimal(s, "BM_MinimalGlide", live_minimal::widest()); }
// Where the processor has AVX-512, the bank and the kernel also at AVX2's width, as a machine without it runs them.
void BM_MinimalGlideAvx2(benchmark::State& s) { minimal(s, "BM_MinimalGlideAvx2", live_minimal::block_avx2); }
void BM_BankGlideAvx2(benchmark::State& s) {
    limit_live_vectors(RenderVectors::avx2);
    run(s, "BM_BankGlideAvx2", render_bank, true);
    limit_live_vectors(RenderVectors::avx512);
}

void BM_NaiveSteady(benchmark::State& s) { run(s, "BM_NaiveSteady", render_bank_naive, false); }
void BM_BankSteady(benchmark::State& s) { run(s, "BM_BankSteady", render_bank, false); }
void BM_NaiveGlide(benchmark::State& s) { run(s, "BM_NaiveGlide", render_bank_naive, true); }
void BM_BankGlide(benchmark::State& s) { run(s, "BM_BankGlide", render_bank, true); }

BENCHMARK(BM_NaiveSteady)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BankSteady)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NaiveGlide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BankGlide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinimalGlide)->Unit(benchmark::kMillisecond);
const bool avx2_too = has_avx512() && [] {
    benchmark::RegisterBenchmark("BM_BankGlideAvx2", BM_BankGlideAvx2)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_MinimalGlideAvx2", BM_MinimalGlideAvx2)->Unit(benchmark::kMillisecond);
    return true;
}();

// The banks' share of a block's time beside the goal, and how close to its bound the polynomial came.
void summary(const BenchTimes& t) {
    for (const char* name : {"BM_BankSteady", "BM_BankGlide"}) {
        auto it = budget.find(name);
        if (it == budget.end()) continue;
        char what[96], value[32];
        auto naive = t.find(std::string(name).replace(3, 4, "Naive"));
        double speedup = naive != t.end() && t.count(name) ? naive->second / t.at(name) : 0;
        std::snprintf(what, sizeof what, "%s: one core's share of the block (%.1fx the table loop)", name, speedup);
        std::snprintf(value, sizeof value, "%.2f %%", it->second);
        print_goal(what, value, "<= 2.5 %");
    }
    for (const char* width : {"", "Avx2"}) {
        auto bank = budget.find(std::string("BM_BankGlide") + width);
        auto kernel = budget.find(std::string("BM_MinimalGlide") + width);
        if (bank == budget.end() || kernel == budget.end() || kernel->second <= 0) continue;
        char what[128], value[32];
        std::snprintf(what, sizeof what, "%s against the minimal kernel (%.2f %% / %.2f %% of the block)",
                      bank->first.c_str(), bank->second, kernel->second);
        std::snprintf(value, sizeof value, "%.2fx", bank->second / kernel->second);
        print_goal(what, value, "<= 1.1x");
    }
    char what[128], value[32];
    std::snprintf(what, sizeof what, "largest difference from the table loop over its bound (table step %.3g x amplitudes)",
                  static_cast<double>(table_step()));
    std::snprintf(value, sizeof value, "%.4f", worst_over_bound);
    print_goal(what, value, "<= 1");
}

}  // namespace

RATIO_BENCHMARK_MAIN_WITH("BM_NaiveSteady", summary)
