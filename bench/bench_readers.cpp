// Load + evaluate of ~200 MB SPEAR and SDIF text files generated for the run, against a baseline that only splits
// the same file into words and converts every word with std::from_chars, timed in the same iterations. Counters:
// ratio = load / baseline; peak_MB = the load's getrusage high-water mark minus the one before it (measured in a
// fresh child process), beside the table it built (table_MB) and the file (MB).
// The SDIF text's table saved as binary SDIF is read back against a baseline that freads the same file and
// byte-swaps its 8-byte values: there the load is reading the file and the binary reader (evaluate_s, the
// evaluation after it, is reported beside), and MB_per_s its rate.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <fstream>
#include <iostream>
#include <random>
#include <streambuf>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/table.h"
#include "formats/detect.h"
#include "formats/export_file.h"
#include "formats/sdif_binary_reader.h"
#include "formats/sdif_binary_writer.h"
#include "formats/sdif_reader.h"
#include "formats/spear_reader.h"
#include "formats/tokens.h"
#include "ratio_reporter.h"
#include "spear_text.h"
#include "word_baseline.h"

namespace {

using spear_bench::kTargetBytes;
using spear_bench::put;
using spear_bench::spear_partials_text;

struct NullBuf : std::streambuf {
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// SDIF text of 1TRC frames 10 ms apart with 100 rows each, in sdiftotext's layout.
std::string sdif_text() {
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> u(0, 1);
    const int rows = 100;
    std::string s = "SDIF\n\n1NVT\n{\nTableName\tSinusoidalTracks;\n}\n\n\nSDFC\n";
    s.reserve(kTargetBytes + (1 << 20));
    for (long k = 0; s.size() < kTargetBytes; ++k) {
        s += "\n1TRC\t1\t0\t";
        put(s, k * 0.01);
        s += "\n  1TRC\t0x0004\t";
        put(s, static_cast<long>(rows));
        s += "\t4\n";
        for (int r = 1; r <= rows; ++r) {
            s += '\t';
            put(s, static_cast<long>(r + (k / 500) * rows));  // tracks live for five seconds
            s += '\t';
            put(s, r * 110.0 * (1 + 0.001 * u(rng)), 3);
            s += '\t';
            put(s, 0.1 * u(rng));
            s += '\t';
            put(s, 6.28 * u(rng) - 3.14);
            s += '\n';
        }
    }
    s += "\nENDC\nENDF\n";
    return s;
}

// SPEAR frame text: frames 10 ms apart with 100 points each.
std::string spear_frames_text() {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0, 1);
    const int per_frame = 100;
    const long frames = static_cast<long>(kTargetBytes / (per_frame * 23 + 16));
    const long partials_count = (frames / 500 + 1) * per_frame;
    std::string s = "par-text-frame-format\npoint-type index frequency amplitude\npartials-count ";
    s.reserve(kTargetBytes + (1 << 20));
    put(s, partials_count);
    s += "\nframe-count ";
    put(s, frames);
    s += "\nframe-data\n";
    for (long k = 0; k < frames; ++k) {
        put(s, k * 0.01);
        s += ' ';
        put(s, static_cast<long>(per_frame));
        for (int r = 0; r < per_frame; ++r) {
            s += ' ';
            put(s, static_cast<long>(r + (k / 500) * per_frame));
            s += ' ';
            put(s, (r + 1) * 110.0 * (1 + 0.001 * u(rng)), 3);
            s += ' ';
            put(s, 0.1 * u(rng));
        }
        s += '\n';
    }
    return s;
}

// The generated text written to a file of its own, once, removed when the program ends (kept when the variable
// LUMENTROVE_BENCH_KEEP is set, for profiling a load on its own).
const std::string& file_of(const char* name, std::string (*make)()) {
    static std::vector<std::string> made;
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        std::atexit([] {
            for (const auto& f : made)
                if (!std::getenv("LUMENTROVE_BENCH_KEEP")) std::remove(f.c_str());
        });
    }
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/lumentrove-bench-" + std::to_string(::getpid()) + "-" + name;
    for (const auto& f : made)
        if (f == path) return f;
    {
        std::string text = make();
        std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    made.push_back(path);
    return made.back();
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::size_t table_bytes() {
    std::size_t b = parray.capacity() * sizeof(std::vector<Breakpoint>);
    for (const auto& p : parray) b += p.capacity() * sizeof(Breakpoint);
    return b + (npoints.capacity() + 2 * xarray.capacity()) * 4 + peval.capacity() * sizeof(PartialEval) +
           2 * sizeof(CandidateList);
}

long max_rss_kb() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The load as the program makes it: map, detect, read, evaluate. Returns the reader's status.
template <class Load>
int load_file(const std::string& path, Load load) {
    TokenStream ts;
    if (!map_file(path, ts)) return -100;
    detect_filetype(ts);
    int status = load(ts);
    evaluate_table();
    return status;
}

// The peak memory of load_all() (a whole load, returning its status), in a fresh child process so that no
// earlier peak of this one counts: the getrusage high-water mark after it minus the one before it, and the
// table's size; {-1, -1} when it fails.
template <class LoadAll>
std::pair<double, double> peak_and_table(LoadAll load_all) {
    int fds[2];
    if (::pipe(fds) != 0) return {-1, -1};
    pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        reset_table();
        reset_settings();
        // The parent's freed memory given back and the high-water mark reset to what is left, so that the peak
        // counts the load's own pages.
        ::malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        long before = max_rss_kb();
        double result[2] = {-1, -1};
        if (load_all() == 0) {
            result[0] = static_cast<double>(max_rss_kb() - before) * 1024;
            result[1] = static_cast<double>(table_bytes());
        }
        ssize_t w = ::write(fds[1], result, sizeof result);
        ::_exit(w == sizeof result ? 0 : 1);
    }
    ::close(fds[1]);
    double result[2] = {-1, -1};
    if (child < 0 || ::read(fds[0], result, sizeof result) != sizeof result) result[0] = result[1] = -1;
    ::close(fds[0]);
    if (child > 0) ::waitpid(child, nullptr, 0);
    return {result[0], result[1]};
}

struct Figures {
    double ratio = 0, peak = 0, table = 0, file = 0;
    const char* baseline = "tokenise + convert";
    double file_share = 0.25;  // of the file, the memory a load may hold beside the table
};
std::map<std::string, Figures> figures;

// Baseline: the same file mapped and split into words in place, every word converted with std::from_chars.
template <class Load>
void run(benchmark::State& state, const char* name, const std::string& path, Load load) {
    static NullBuf null_buf;
    static std::ostream null_out(&null_buf);
    con.bind(std::cin, null_out);
    double base_total = 0, load_total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        {
            TokenStream ts;
            map_file(path, ts);
            convert_every_word(ts);
        }
        double base = seconds_since(t0);

        reset_table();
        reset_settings();
        t0 = std::chrono::steady_clock::now();
        if (load_file(path, load) != 0) state.SkipWithError("the reader refused the generated text");
        double loaded = seconds_since(t0);
        state.SetIterationTime(loaded);
        base_total += base;
        load_total += loaded;
    }
    long total = 0;
    for (const auto& p : parray) total += static_cast<long>(p.size());
    reset_table();
    con.bind(std::cin, null_out);
    auto [peak, table] = peak_and_table([&] { return load_file(path, load); });
    con.bind(std::cin, std::cout);
    struct stat st{};
    ::stat(path.c_str(), &st);
    const double file = static_cast<double>(st.st_size);
    state.counters["MB"] = file / (1 << 20);
    state.counters["baseline_s"] = base_total / static_cast<double>(state.iterations());
    state.counters["load_s"] = load_total / static_cast<double>(state.iterations());
    state.counters["ratio"] = load_total / base_total;
    state.counters["peak_MB"] = peak / (1 << 20);
    state.counters["table_MB"] = table / (1 << 20);
    state.counters["breakpoints"] = static_cast<double>(total);
    figures[name] = Figures{load_total / base_total, peak, table, file};
}

// The benchmark table of BM_SdifTrcLoad saved as binary SDIF (float64 rows), as the Save writes it.
std::string binary_sdif_bytes() {
    static NullBuf null_buf;
    static std::ostream null_out(&null_buf);
    con.bind(std::cin, null_out);
    reset_table();
    reset_settings();
    TokenStream ts = tokenize_text(sdif_text());
    detect_filetype(ts);
    read_sdif_tracks(ts, kTypeSdifTrc);
    const std::string path = "/tmp/lumentrove-bench-" + std::to_string(::getpid()) + "-binary-draft.sdif";
    std::remove(path.c_str());
    std::string bytes;
    ExportFile out;
    if (out.create(path, ExportStyle::Text)) {
        write_sdif_binary(out, whole_partials(), "bench");
        if (out.finish()) read_file(path, bytes);
    }
    std::remove(path.c_str());
    reset_table();
    con.bind(std::cin, std::cout);
    return bytes;
}

// Baseline: the file with fread, every 8-byte value byte-swapped and summed.
double fread_and_swap(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    std::fseek(f, 0, SEEK_END);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    double sum = 0;
    for (std::size_t i = 0; i + 8 <= got; i += 8) {
        std::uint64_t u;
        std::memcpy(&u, bytes.data() + i, 8);
        u = __builtin_bswap64(u);
        double d;
        std::memcpy(&d, &u, 8);
        sum += d;
    }
    return sum;
}

void BM_SdifBinaryLoad(benchmark::State& state) {
    static NullBuf null_buf;
    static std::ostream null_out(&null_buf);
    const std::string& path = file_of("binary.sdif", binary_sdif_bytes);
    con.bind(std::cin, null_out);
    double base_total = 0, load_total = 0, eval_total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(fread_and_swap(path));
        double base = seconds_since(t0);

        reset_table();
        reset_settings();
        t0 = std::chrono::steady_clock::now();
        if (read_sdif_binary_file(path) != 0) state.SkipWithError("the reader refused the file");
        double loaded = seconds_since(t0);
        t0 = std::chrono::steady_clock::now();
        evaluate_table();
        eval_total += seconds_since(t0);
        state.SetIterationTime(loaded);
        base_total += base;
        load_total += loaded;
    }
    long total = 0;
    for (const auto& p : parray) total += static_cast<long>(p.size());
    reset_table();
    auto [peak, table] = peak_and_table([&] { return read_sdif_binary_file(path); });
    con.bind(std::cin, std::cout);
    struct stat st{};
    ::stat(path.c_str(), &st);
    const double file = static_cast<double>(st.st_size);
    const double n = static_cast<double>(state.iterations());
    state.counters["MB"] = file / (1 << 20);
    state.counters["baseline_s"] = base_total / n;
    state.counters["load_s"] = load_total / n;
    state.counters["evaluate_s"] = eval_total / n;
    state.counters["MB_per_s"] = file / (1 << 20) / (load_total / n);
    state.counters["ratio"] = load_total / base_total;
    state.counters["peak_MB"] = peak / (1 << 20);
    state.counters["table_MB"] = table / (1 << 20);
    state.counters["breakpoints"] = static_cast<double>(total);
    figures["SDIF binary"] = Figures{load_total / base_total, peak, table, file, "fread + byte-swap"};
}

void BM_SpearPartialsLoad(benchmark::State& state) {
    run(state, "SPEAR partials", file_of("partials.txt", spear_partials_text), read_spear_partials);
}

void BM_SpearFramesLoad(benchmark::State& state) {
    run(state, "SPEAR frames", file_of("frames.txt", spear_frames_text), read_spear_frames);
}

void BM_SdifTrcLoad(benchmark::State& state) {
    run(state, "SDIF 1TRC", file_of("sdif.txt", sdif_text), [](const TokenStream& ts) { return read_sdif_tracks(ts, kTypeSdifTrc); });
}

// Each load's time over the baseline's, and its peak memory beside the file and the table.
void summary(const BenchTimes&) {
    for (const auto& [name, f] : figures) {
        char what[96], value[96], goal[96];
        std::snprintf(what, sizeof what, "%s: load / %s", name.c_str(), f.baseline);
        std::snprintf(value, sizeof value, "%.2fx", f.ratio);
        print_goal(what, value, "<= 1.5x");
        std::snprintf(what, sizeof what, "%s: peak memory (file %.0f MB, table %.0f MB)", name.c_str(),
                      f.file / (1 << 20), f.table / (1 << 20));
        std::snprintf(value, sizeof value, "%.0f MB", f.peak / (1 << 20));
        std::snprintf(goal, sizeof goal, "<= table + %s = %.0f MB", f.file_share < 1 ? "file / 4" : "file",
                      (f.table + f.file_share * f.file) / (1 << 20));
        print_goal(what, value, goal);
    }
}

}  // namespace

BENCHMARK(BM_SpearPartialsLoad)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpearFramesLoad)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdifTrcLoad)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdifBinaryLoad)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

RATIO_BENCHMARK_MAIN_WITH("", summary)
