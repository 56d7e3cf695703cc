// The offline renderer on 1,000 partials of 10 s with a breakpoint every 10 ms at 44.1 kHz: the render threads'
// oscillator on one core against the plain per-sample reference (one sinf per sample) in the same run, the whole
// render on 1, 2, 4, ... threads, and beside it as many independent one-thread copies of the one-core oscillator
// benchmark started together (also paired, run by turns, for the scaling figures). Counters:
// oscillator-samples per second (per thread for the one-core cases). The ratios printed at the end are times:
// the one-core oscillator at 0.25x renders four times as fast as the reference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <chrono>
#include <latch>
#include <map>
#include <string>
#include <sstream>
#include <thread>
#include <vector>

#include "audio/audio_state.h"
#include "audio/oscillator.h"
#include "audio/render.h"
#include "core/console.h"
#include "core/settings.h"
#include "core/sysinfo.h"
#include "core/table.h"
#include "ratio_reporter.h"

namespace {

constexpr int kPartials = 1000;
constexpr float kSeconds = 10;
constexpr float kStep = 0.01f;
constexpr double kRate = 44100;

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::istringstream quiet_in;
std::ostringstream quiet_out;

void build_table() {
    if (partials == kPartials) return;
    con.bind(quiet_in, quiet_out);
    reset_table();
    reset_settings();
    reset_audio_state();
    R = kRate;
    int points = static_cast<int>(kSeconds / kStep) + 1;
    for (int i = 0; i < kPartials; ++i) {
        std::vector<Breakpoint> p(static_cast<std::size_t>(points));
        for (int j = 0; j < points; ++j) {
            auto& b = p[static_cast<std::size_t>(j)];
            b.time = kStep * static_cast<float>(j);
            b.freq = 60.0f * static_cast<float>(i % 300 + 1) * (1.0f + 0.01f * std::sin(0.05f * static_cast<float>(j)));
            b.amp = -20.0f - static_cast<float>(i % 40) - 3.0f * std::sin(0.03f * static_cast<float>(j + i));
        }
        continue_phases(p);
        append_partial(std::move(p));
    }
    allocate_side_arrays();
    recompute_times();
}

std::int64_t buffer_length() { return static_cast<std::int64_t>(std::trunc(static_cast<float>(kRate) * sndlen)); }

void count_samples(benchmark::State& state, std::int64_t per_iteration) {
    state.counters["osc_samples/s"] =
        benchmark::Counter(static_cast<double>(per_iteration) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

// A tenth of the partials on one core, through the reference and through the render threads' oscillator.
// One pass of a tenth of the partials on one core, through the reference or through the render threads' oscillator.
void one_pass(bool fast, std::vector<float>& buf, std::vector<double>& sums) {
    const std::int64_t N = buffer_length();
    buf.resize(static_cast<std::size_t>(N));
    sums.resize(static_cast<std::size_t>(N));
    if (fast) {
        std::fill(sums.begin(), sums.end(), 0.0);
        static const double scale = accumulation_scale(parray, partials);
        render_partials(parray, partials, 0, 10, false, R, scale, sums.data(), N);
    } else {
        std::fill(buf.begin(), buf.end(), 0.0f);
        render_partials_scalar(parray, partials, 0, 10, false, R, buf.data(), N);
    }
    benchmark::DoNotOptimize(buf.data());
    benchmark::DoNotOptimize(sums.data());
}

void one_core(benchmark::State& state, bool fast) {
    build_table();
    std::vector<float> buf;
    std::vector<double> sums;
    for (auto _ : state) one_pass(fast, buf, sums);
    count_samples(state, buffer_length() * (kPartials / 10));
}

void BM_ScalarReference_OneCore(benchmark::State& state) { one_core(state, false); }
BENCHMARK(BM_ScalarReference_OneCore)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FastOscillator_OneCore(benchmark::State& state) { one_core(state, true); }
BENCHMARK(BM_FastOscillator_OneCore)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference and the fast oscillator by turns, for the one-core speed-up: both meet the same machine.
std::vector<double> reference_times, fast_times;  // s
void BM_FastBesideReference_OneCore(benchmark::State& state) {
    build_table();
    std::vector<float> buf;
    std::vector<double> sums;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        one_pass(false, buf, sums);
        auto t1 = std::chrono::steady_clock::now();
        one_pass(true, buf, sums);
        auto t2 = std::chrono::steady_clock::now();
        reference_times.push_back(std::chrono::duration<double>(t1 - t0).count());
        fast_times.push_back(std::chrono::duration<double>(t2 - t1).count());
    }
}
BENCHMARK(BM_FastBesideReference_OneCore)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole render (threads, mix, normalisation) of all 1,000 partials on the given number of threads.
void BM_RenderAll_Threads(benchmark::State& state) {
    build_table();
    render_thread_count = static_cast<int>(state.range(0));
    for (auto _ : state) synsumWT(kRenderKeep, nullptr);
    render_thread_count = 0;
    count_samples(state, buffer_length() * kPartials);
    state.counters["threads"] = static_cast<double>(state.range(0));
}

// T independent copies of the one-core oscillator benchmark, started together, each on its own thread into its
// own sums: what the machine allows that many threads of this work (its cores share caches, memory and, on a
// virtual machine, more), the yardstick of the render's scaling.
void run_copies(int T, std::vector<std::vector<double>>& bufs) {
    const std::int64_t N = buffer_length();
    const double scale = accumulation_scale(parray, partials);
    bufs.resize(static_cast<std::size_t>(T));
    for (auto& b : bufs) b.resize(static_cast<std::size_t>(N));
    std::latch start(T);
    std::vector<std::thread> copies;
    for (int t = 0; t < T; ++t)
        copies.emplace_back([&, t] {
            auto& buf = bufs[static_cast<std::size_t>(t)];
            start.arrive_and_wait();
            std::fill(buf.begin(), buf.end(), 0.0);
            render_partials(parray, partials, 0, 10, false, R, scale, buf.data(), N);
        });
    for (auto& c : copies) c.join();
    benchmark::DoNotOptimize(bufs.data());
}

void BM_OscillatorCopies_Threads(benchmark::State& state) {
    build_table();
    const int T = static_cast<int>(state.range(0));
    std::vector<std::vector<double>> bufs;
    for (auto _ : state) run_copies(T, bufs);
    count_samples(state, buffer_length() * (kPartials / 10) * T);
    state.counters["threads"] = static_cast<double>(T);
}

// The render on T threads and the T copies, one after the other in every iteration, so that both meet the same
// machine (a shared one changes from minute to minute); the scaling below compares their medians.
std::map<int, std::pair<std::vector<double>, std::vector<double>>> paired;  // T: render and copies times (s)

void BM_RenderBesideCopies_Threads(benchmark::State& state) {
    build_table();
    const int T = static_cast<int>(state.range(0));
    std::vector<std::vector<double>> bufs;
    auto& [renders, copies] = paired[T];
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        render_thread_count = T;
        synsumWT(kRenderKeep, nullptr);
        auto t1 = std::chrono::steady_clock::now();
        run_copies(T, bufs);
        auto t2 = std::chrono::steady_clock::now();
        renders.push_back(std::chrono::duration<double>(t1 - t0).count());
        copies.push_back(std::chrono::duration<double>(t2 - t1).count());
    }
    render_thread_count = 0;
    state.counters["threads"] = static_cast<double>(T);
}

void thread_counts(benchmark::internal::Benchmark* b) {
    int cores = getCPUnum();
    for (int t = 1; t < cores; t *= 2) b->Arg(t);
    b->Arg(cores);
}
BENCHMARK(BM_RenderAll_Threads)->Apply(thread_counts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OscillatorCopies_Threads)->Apply(thread_counts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderBesideCopies_Threads)->Apply(thread_counts)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string text(const char* f, double v) {
    char b[64];
    std::snprintf(b, sizeof b, f, v);
    return b;
}

// The one-core speed-up, and at each thread count the render's scaling (one thread's time over T threads') beside
// the copies' (T times one copy's time over T copies' together) and the one as a fraction of the other.
void summary(const BenchTimes&) {
    double ref = median(reference_times), fast = median(fast_times);
    if (ref > 0 && fast > 0) print_goal("oscillator, one core, speed-up over the scalar reference", text("%.2fx", ref / fast), ">= 6x");
    // Scaling from the paired runs: the render's one-thread median over its T-thread median, beside T times the
    // one copy's median over the T copies' median.
    auto one = paired.find(1);
    if (one == paired.end()) return;
    double render1 = median(one->second.first), copies1 = median(one->second.second);
    for (const auto& [n, times] : paired) {
        double render = median(times.first), copies = median(times.second);
        if (render <= 0 || copies <= 0 || render1 <= 0 || copies1 <= 0) continue;
        double rs = render1 / render, cs = n * copies1 / copies;
        char what[96];
        std::snprintf(what, sizeof what, "render scaling / copies' scaling, %d threads (%.2fx / %.2fx)", n, rs, cs);
        print_goal(what, text("%.2f", rs / cs), ">= 0.9");
    }
}

}  // namespace

RATIO_BENCHMARK_MAIN_WITH("BM_ScalarReference_OneCore/real_time", summary)
