// The live oscillator bank: 2047 sounding candidates, 512-frame blocks at 44.1 kHz (11.61 ms of sound each),
// held still (a MIDI key, a resting mouse) and gliding (scrubbing), against the plain per-frame, per-candidate
// loop in the same run. Before timing, both give identical samples for the same blocks, or the run stops.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "audio/live_gen.h"
#include "audio/sine_table.h"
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

using Render = void (*)(LiveGen&, const Candidate*, int, float*, std::uint32_t, float);

LiveGen& fresh_gen() {
    static LiveGen g;
    g.state = 2;
    g.phases.fill(0);
    g.prev_amps.fill(0);
    g.prev_freqs.fill(0);
    return g;
}

void check_identical() {
    static LiveGen x, y;
    std::vector<float> fx(kFrames), fy(kFrames);
    const Snapshots& s = snapshots();
    for (int block = 0; block < 6; ++block) {
        const Candidate* c = (block % 2 ? s.b : s.a).data();
        x.state = y.state = block == 0 ? 1 : 2;
        render_bank(x, c, kCandidates, fx.data(), kFrames, 1.0f);
        render_bank_naive(y, c, kCandidates, fy.data(), kFrames, 1.0f);
        for (std::uint32_t k = 0; k < kFrames; ++k)
            if (fx[k] != fy[k]) {
                std::fprintf(stderr, "block %d frame %u: %.9g != %.9g\n", block, k, fx[k], fy[k]);
                std::exit(1);
            }
    }
}

void run(benchmark::State& state, Render render, bool glide) {
    if (Sin.empty()) {
        makeSin(44100);
        check_identical();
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
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const double per_block = seconds / static_cast<double>(state.iterations());
    state.counters["ms_per_callback"] = per_block * 1e3;
    state.counters["budget_pct"] = 100 * per_block / kBlockSeconds;
}

void BM_NaiveSteady(benchmark::State& s) { run(s, render_bank_naive, false); }
void BM_BankSteady(benchmark::State& s) { run(s, render_bank, false); }
void BM_NaiveGlide(benchmark::State& s) { run(s, render_bank_naive, true); }
void BM_BankGlide(benchmark::State& s) { run(s, render_bank, true); }

BENCHMARK(BM_NaiveSteady)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BankSteady)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NaiveGlide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BankGlide)->Unit(benchmark::kMillisecond);

}  // namespace

RATIO_BENCHMARK_MAIN("BM_NaiveSteady")
