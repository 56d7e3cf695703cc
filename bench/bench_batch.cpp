// Runs without a window against what they must do anyway, timed in the same process:
// - convert of the ~200 MB SPEAR text of bench_readers to binary SDIF (the job as `lumentrove convert` runs it,
//   start-up included) against its load (map, detect, read, evaluate) plus its save (the binary SDIF writer into a
//   new file). Counter ratio = convert / (load + save); goal at most 1.2.
// - a script run on a small file (the real program started as a process: bell.txt, a gain, a save) against the
//   same load and save in this process; own_ms = the process's wall time less that, its start-up and ending of its
//   own. Goal under 30 ms.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/table.h"
#include "formats/detect.h"
#include "formats/export_file.h"
#include "formats/sdif_binary_writer.h"
#include "formats/spear_reader.h"
#include "formats/tokens.h"
#include "input/script_mode.h"
#include "ratio_reporter.h"
#include "spear_text.h"

extern char** environ;

namespace {

struct NullBuf : std::streambuf {
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};
NullBuf null_buf;
std::ostream null_out(&null_buf);

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::string temp_dir() {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/lumentrove-bench-batch-" + std::to_string(::getpid());
}

// The load as start-up makes it, then the save as Save writes it; returns false when either fails.
bool load_and_save(const std::string& in, const std::string& out) {
    reset_settings();
    {
        TokenStream ts;  // released after the reader, as start-up releases it
        if (!map_file(in, ts)) return false;
        detect_filetype(ts);
        if (read_spear_partials(ts) != 0) return false;
    }
    evaluate_table();
    ExportFile file;
    if (!file.create(out, ExportStyle::Text)) return false;
    write_sdif_binary(file, whole_partials(), "");
    return file.finish();
}

// `lumentrove convert IN OUT` as main runs it, here in this process.
int convert_job(const std::string& in, const std::string& out) {
    std::vector<std::string> args{"lumentrove", "convert", in, out};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    try {
        return run_without_window(static_cast<int>(args.size()), argv.data());
    } catch (const ExitRequest& e) {
        return e.status;
    }
}

struct Figures {
    double convert_ratio = -1, own_ms = -1;
} figures;

void BM_ConvertSpearToBinarySdif(benchmark::State& state) {
    const std::string dir = temp_dir();
    std::remove(dir.c_str());
    ::mkdir(dir.c_str(), 0700);
    const std::string in = dir + "/partials.txt", out = dir + "/partials.sdif";
    {
        std::string text = spear_bench::spear_partials_text();
        std::ofstream(in, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    con.bind(std::cin, null_out);
    double base_total = 0, job_total = 0;
    int turn = 0;
    for (auto _ : state) {
        // By turns first and second, so that neither gains from memory the other has just given back.
        double base = 0, job = 0;
        for (int k = 0; k < 2; ++k) {
            std::remove(out.c_str());
            reset_table();  // the last table freed outside the timings
            auto t0 = std::chrono::steady_clock::now();
            if ((k + turn) % 2 == 0) {
                if (!load_and_save(in, out)) state.SkipWithError("the load or the save failed");
                base = seconds_since(t0);
            } else {
                if (convert_job(in, out) != 0) state.SkipWithError("the convert job failed");
                job = seconds_since(t0);
            }
        }
        ++turn;
        state.SetIterationTime(job);
        base_total += base;
        job_total += job;
    }
    con.bind(std::cin, std::cout);
    reset_table();
    std::remove(out.c_str());
    std::remove(in.c_str());
    ::rmdir(dir.c_str());
    state.counters["load_save_s"] = base_total / static_cast<double>(state.iterations());
    state.counters["convert_s"] = job_total / static_cast<double>(state.iterations());
    state.counters["ratio"] = job_total / base_total;
    figures.convert_ratio = job_total / base_total;
}
BENCHMARK(BM_ConvertSpearToBinarySdif)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(4);

// Starts the program with `args` (its output dropped) and waits for it; returns its exit status.
int run_program(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) == 0) ::waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&files);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_SmallScriptRun(benchmark::State& state) {
    const std::string dir = temp_dir();
    ::mkdir(dir.c_str(), 0700);
    const std::string in = std::string(LUMENTROVE_SOURCE_DIR) + "/tests/data/bell.txt";
    const std::string script = dir + "/gain.txt", out = dir + "/out.sdif";
    std::ofstream(script) << "View > Flat\nView > Breakpoints\nEdit > Select > All\nProcess > Shift > Gain... | -6\n"
                             "save " << out << "\n";
    con.bind(std::cin, null_out);
    double base_total = 0, run_total = 0;
    for (auto _ : state) {
        std::remove(out.c_str());
        reset_table();
        auto t0 = std::chrono::steady_clock::now();
        if (!load_and_save(in, out)) state.SkipWithError("the load or the save failed");
        base_total += seconds_since(t0);
        std::remove(out.c_str());
        t0 = std::chrono::steady_clock::now();
        if (run_program({LUMENTROVE_BIN_PATH, in, "--run", script}) != 0) state.SkipWithError("the script run failed");
        double run = seconds_since(t0);
        state.SetIterationTime(run);
        run_total += run;
    }
    con.bind(std::cin, std::cout);
    reset_table();
    std::remove(out.c_str());
    std::remove(script.c_str());
    ::rmdir(dir.c_str());
    const double n = static_cast<double>(state.iterations());
    state.counters["load_save_ms"] = 1e3 * base_total / n;
    state.counters["run_ms"] = 1e3 * run_total / n;
    state.counters["own_ms"] = 1e3 * (run_total - base_total) / n;
    figures.own_ms = 1e3 * (run_total - base_total) / n;
}
BENCHMARK(BM_SmallScriptRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

void summary(const BenchTimes&) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", figures.convert_ratio);
    print_goal("convert 200 MB SPEAR text to binary SDIF / (load + save)", buf, "<= 1.2");
    std::snprintf(buf, sizeof buf, "%.1f ms", figures.own_ms);
    print_goal("script run on bell.txt beyond its load and save", buf, "< 30 ms");
}

}  // namespace

RATIO_BENCHMARK_MAIN_WITH("", summary)
