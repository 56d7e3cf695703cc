// The offline renderer on 1,000 partials of 10 s (and 2,000 of 60 s) with a breakpoint every 10 ms at 44.1 kHz:
// the render threads' oscillator on one core against the plain per-sample reference (one sinf per sample) in the
// same run, the whole render on 1, 2, 4, ... threads, and beside it two yardsticks of what the machine allows that
// many workers: as many one-thread copies of the one-core oscillator benchmark as threads of this process, and as
// many independent processes of this program, each running the one-thread render of the same table, started
// together as GNU parallel would run renders of separate files. Counters: oscillator-samples per second (per
// thread for the one-core cases). The ratios printed at the end are times: the one-core oscillator at 0.25x
// renders four times as fast as the reference.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <latch>
#include <map>
#include <stdexcept>
#include <string>
#include <sstream>
#include <thread>
#include <tuple>
#include <vector>

#include "live/live_state.h"
#include "synth/oscillator.h"
#include "synth/render.h"
#include "core/console.h"
#include "core/settings.h"
#include "core/sysinfo.h"
#include "core/table.h"
#include "ratio_reporter.h"

namespace {

// A table of `partials` partials of `seconds` each.
struct Case {
    int partials;
    float seconds;
    bool operator==(const Case&) const = default;
};
constexpr Case kShort{1000, 10}, kLong{2000, 60};
constexpr int kPartials = kShort.partials;
constexpr float kStep = 0.01f;
constexpr double kRate = 44100;

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::istringstream quiet_in;
std::ostringstream quiet_out;

Case built{0, 0};
void build_table(Case c = kShort) {
    if (built == c) return;
    built = c;
    con.bind(quiet_in, quiet_out);
    reset_table();
    reset_settings();
    reset_audio_state();
    R = kRate;
    int points = static_cast<int>(c.seconds / kStep) + 1;
    for (int i = 0; i < c.partials; ++i) {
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

// T processes of this program started before the timing, each holding the table: a round sends all of them
// "go" at once and ends when every one has answered after its one-thread render, as separate renders of
// separate files would run side by side (each process has its own memory, allocator and threads).
constexpr const char* kChildFlag = "--one-thread-render-child";

class RenderProcesses {
public:
    RenderProcesses(int count, Case c) {
        for (int i = 0; i < count; ++i) start_one(c);
        for (auto& ch : children_) expect(ch.out, "ready");
    }
    ~RenderProcesses() {
        for (auto& ch : children_) {
            ::close(ch.in);
            ::close(ch.out);
            int status = 0;
            ::waitpid(ch.pid, &status, 0);
        }
    }
    RenderProcesses(const RenderProcesses&) = delete;
    RenderProcesses& operator=(const RenderProcesses&) = delete;

    // One round: every process renders once; the seconds from the first "go" to the last answer.
    double round() {
        auto t0 = std::chrono::steady_clock::now();
        for (auto& ch : children_)
            if (::write(ch.in, "g", 1) != 1) throw std::runtime_error("a render process is gone");
        for (auto& ch : children_) expect(ch.out, "done");
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }

private:
    struct Child {
        pid_t pid;
        int in, out;  // the parent's ends: its standard input, its standard output
    };
    void start_one(Case c) {
        int to[2], from[2];
        // Close-on-exec, so that no later process holds another one's pipe open past the end.
        if (::pipe2(to, O_CLOEXEC) != 0 || ::pipe2(from, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipes for a render process");
        posix_spawn_file_actions_t acts;
        posix_spawn_file_actions_init(&acts);
        posix_spawn_file_actions_adddup2(&acts, to[0], 0);
        posix_spawn_file_actions_adddup2(&acts, from[1], 1);
        std::string partials_arg = std::to_string(c.partials), seconds_arg = std::to_string(c.seconds);
        std::string self = "/proc/self/exe", flag = kChildFlag;
        char* argv[] = {self.data(), flag.data(), partials_arg.data(), seconds_arg.data(), nullptr};
        pid_t pid = 0;
        int err = posix_spawn(&pid, self.c_str(), &acts, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&acts);
        ::close(to[0]);
        ::close(from[1]);
        if (err != 0) {
            ::close(to[1]);
            ::close(from[0]);
            throw std::runtime_error(std::string("cannot start a render process: ") + std::strerror(err));
        }
        children_.push_back({pid, to[1], from[0]});
    }
    // Reads one line and checks it.
    static void expect(int fd, const char* word) {
        std::string line;
        char ch = 0;
        while (::read(fd, &ch, 1) == 1 && ch != '\n') line += ch;
        if (line != word) throw std::runtime_error("a render process said \"" + line + "\", not " + word);
    }
    std::vector<Child> children_;
};

// The other side: builds the table, says "ready", then renders on one thread and says "done" for every byte it
// reads, until its input closes.
int render_child(int argc, char** argv) {
    if (argc < 4) return 2;
    build_table(Case{std::atoi(argv[2]), static_cast<float>(std::atof(argv[3]))});
    render_thread_count = 1;
    std::printf("ready\n");
    std::fflush(stdout);
    for (char ch; ::read(0, &ch, 1) == 1;) {
        synsumWT(kRenderKeep, nullptr);
        quiet_out.str({});
        std::printf("done\n");
        std::fflush(stdout);
    }
    return 0;
}

// The render on T threads, the T in-process copies and the T processes, one after the other in every
// iteration, so that all meet the same machine (a shared one changes from minute to minute); the scaling below
// compares their medians.
struct Paired {
    std::vector<double> renders, copies, processes;  // s
};
std::map<std::pair<int, int>, Paired> paired;  // (case's partials, T)

void render_beside_yardsticks(benchmark::State& state, Case c, bool with_copies) {
    build_table(c);
    const int T = static_cast<int>(state.range(0));
    std::vector<std::vector<double>> bufs;
    Paired& times = paired[{c.partials, T}];
    RenderProcesses procs(T, c);
    // One round of each before the timing: the first render on T threads starts its helpers and maps its sums,
    // and a process's first render faults in its buffers.
    render_thread_count = T;
    synsumWT(kRenderKeep, nullptr);
    quiet_out.str({});
    procs.round();
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        render_thread_count = T;
        synsumWT(kRenderKeep, nullptr);
        quiet_out.str({});
        auto t1 = std::chrono::steady_clock::now();
        times.renders.push_back(std::chrono::duration<double>(t1 - t0).count());
        if (with_copies) {
            run_copies(T, bufs);
            times.copies.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count());
        }
        times.processes.push_back(procs.round());
    }
    render_thread_count = 0;
    state.counters["threads"] = static_cast<double>(T);
}

// Where the time of the render on T threads goes: the phase times of every iteration, their medians printed at
// the end.
std::map<int, std::vector<RenderPhaseTimes>> phase_runs;  // T: one record per iteration
void BM_RenderPhases_Threads(benchmark::State& state) {
    build_table();
    const int T = static_cast<int>(state.range(0));
    render_thread_count = T;
    for (auto _ : state) {
        RenderPhaseTimes times;
        render_phase_times = &times;
        synsumWT(kRenderKeep, nullptr);
        render_phase_times = nullptr;
        quiet_out.str({});
        phase_runs[T].push_back(std::move(times));
    }
    render_thread_count = 0;
    state.counters["threads"] = static_cast<double>(T);
}

void BM_RenderBesideYardsticks_Threads(benchmark::State& state) { render_beside_yardsticks(state, kShort, true); }
void BM_LongRenderBesideProcesses_Threads(benchmark::State& state) { render_beside_yardsticks(state, kLong, false); }

void thread_counts(benchmark::internal::Benchmark* b) {
    int cores = getCPUnum();
    for (int t = 1; t < cores; t *= 2) b->Arg(t);
    b->Arg(cores);
}
BENCHMARK(BM_RenderAll_Threads)->Apply(thread_counts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OscillatorCopies_Threads)->Apply(thread_counts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderPhases_Threads)->Apply(thread_counts)->Iterations(9)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderBesideYardsticks_Threads)->Apply(thread_counts)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LongRenderBesideProcesses_Threads)->Apply(thread_counts)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string text(const char* f, double v) {
    char b[64];
    std::snprintf(b, sizeof b, f, v);
    return b;
}

// At each thread count, the medians over the iterations of when the render passed each phase (ms from its
// start): the first and last worker at each mark, and the spread of the workers' own time on their shares.
void print_phases() {
    if (phase_runs.empty()) return;
    std::printf("\nThe render's phases (medians, ms from the render's start; first .. last worker):\n");
    using M = RenderPhaseTimes;
    for (const auto& entry : phase_runs) {
        const int T = entry.first;
        const std::vector<RenderPhaseTimes>& runs = entry.second;
        auto med = [&](auto of) {
            std::vector<double> v;
            for (const auto& r : runs) v.push_back(of(r) * 1e3);
            return median(v);
        };
        auto first = [](M::Mark m) {
            return [m](const RenderPhaseTimes& r) {
                double t = 1e30;
                for (const auto& w : r.workers) t = std::min(t, w[m]);
                return t;
            };
        };
        auto last = [](M::Mark m) {
            return [m](const RenderPhaseTimes& r) {
                double t = 0;
                for (const auto& w : r.workers) t = std::max(t, w[m]);
                return t;
            };
        };
        auto share_time = [](bool longest) {
            return [longest](const RenderPhaseTimes& r) {
                double lo = 1e30, hi = 0;
                for (const auto& w : r.workers) {
                    lo = std::min(lo, w[M::shares_done] - w[M::shares_begun]);
                    hi = std::max(hi, w[M::shares_done] - w[M::shares_begun]);
                }
                return longest ? hi : lo;
            };
        };
        std::printf("  %2d threads: prepared %.2f | started %.2f..%.2f | levels done ..%.2f | shares begun %.2f..%.2f,"
                    " own %.2f..%.2f, done %.2f..%.2f | mix %.2f..%.2f | scaled and released ..%.2f | joined %.2f |"
                    " installed %.2f\n",
                    T, med([](const M& r) { return r.prepared; }), med(first(M::started)), med(last(M::started)),
                    med(last(M::levels_done)), med(first(M::shares_begun)), med(last(M::shares_begun)),
                    med(share_time(false)), med(share_time(true)), med(first(M::shares_done)),
                    med(last(M::shares_done)), med(first(M::mix_begun)), med(last(M::mix_done)),
                    med(last(M::scale_done)), med([](const M& r) { return r.joined; }),
                    med([](const M& r) { return r.finished; }));
    }
}

// The one-core speed-up, and at each thread count the render's scaling (one thread's time over T threads')
// beside the yardsticks' (T times one copy's or one process's time over T of them together), and the render's
// against each.
void summary(const BenchTimes&) {
    print_phases();
    std::printf("\n");
    double ref = median(reference_times), fast = median(fast_times);
    if (ref > 0 && fast > 0) print_goal("oscillator, one core, speed-up over the scalar reference", text("%.2fx", ref / fast), ">= 6x");
    auto scaling = [](const std::vector<double>& one, const std::vector<double>& many, int n) {
        double a = median(one), b = median(many);
        return a > 0 && b > 0 ? n * a / b : 0.0;
    };
    for (const auto& [key, times] : paired) {
        const auto [count, n] = key;
        auto one = paired.find({count, 1});
        if (n == 1 || one == paired.end()) continue;
        double rs = scaling(one->second.renders, times.renders, 1);
        double ps = scaling(one->second.processes, times.processes, n);
        double cs = scaling(one->second.copies, times.copies, n);
        if (rs <= 0 || ps <= 0) continue;
        char what[128];
        std::snprintf(what, sizeof what, "%d partials, render / processes, %d threads (%.2fx / %.2fx)", count, n, rs, ps);
        print_goal(what, text("%.2f", rs / ps), ">= 0.9");
        if (cs > 0) {
            std::snprintf(what, sizeof what, "%d partials, render / in-process copies, %d threads (%.2fx / %.2fx)",
                          count, n, rs, cs);
            print_goal(what, text("%.2f", rs / cs), "none: the older yardstick");
        }
    }
}

}  // namespace

// The benchmarks, or with the hidden first argument one render process of the yardstick.
int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], kChildFlag) == 0) return render_child(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter("BM_ScalarReference_OneCore/real_time", summary);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
