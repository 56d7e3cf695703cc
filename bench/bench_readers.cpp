// Load + evaluate of ~200 MB SPEAR and SDIF texts generated in memory, against a baseline that only splits the
// same text into words and converts every word with std::from_chars, timed in the same iterations. Counters:
// ratio = load / baseline; peak_over_file = (text + the load's peak extra memory - table) / text size.
// The SDIF text's table saved as binary SDIF is read back against a baseline that freads the same file and
// byte-swaps its 8-byte values; there ratio = (reading the file + the binary reader) / baseline, with MB/s and the peak
// memory beside the file size.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

namespace {

constexpr std::size_t kTargetBytes = 200u << 20;

struct NullBuf : std::streambuf {
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void put(std::string& s, double v, int decimals = 6) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    s.append(buf, r.ptr);
}
void put(std::string& s, long v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    s.append(buf, r.ptr);
}

// SPEAR partials text: partials of 300 points 10 ms apart, in SPEAR's layout.
std::string spear_partials_text() {
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(0, 1);
    const int points = 300;
    const std::size_t per_partial = 40 + points * 30;
    const long count = static_cast<long>(kTargetBytes / per_partial);
    std::string s = "par-text-partials-format\npoint-type time frequency amplitude\npartials-count ";
    s.reserve(kTargetBytes + (1 << 20));
    put(s, count);
    s += "\npartials-data\n";
    for (long i = 0; i < count; ++i) {
        double start = u(rng) * 100, f = 50 + u(rng) * 5000;
        put(s, i);
        s += ' ';
        put(s, static_cast<long>(points));
        s += ' ';
        put(s, start);
        s += ' ';
        put(s, start + (points - 1) * 0.01);
        s += '\n';
        for (int j = 0; j < points; ++j) {
            put(s, start + j * 0.01);
            s += ' ';
            put(s, f * (1 + 0.001 * u(rng)));
            s += ' ';
            put(s, 0.2 * u(rng));
            s += '\n';
        }
    }
    return s;
}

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

long rss_kb(const char* field) {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    return 0;
}

// Empties the table and, before the first measured load, resets the peak-memory mark; returns the resident
// size then (kB, 0 for later loads).
long reset_for_load(bool first) {
    reset_table();
    reset_settings();
    if (!first) return 0;
    std::ofstream("/proc/self/clear_refs") << "5";
    return rss_kb("VmRSS:");
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::size_t table_bytes() {
    std::size_t b = parray.capacity() * sizeof(std::vector<Breakpoint>);
    for (const auto& p : parray) b += p.capacity() * sizeof(Breakpoint);
    return b + (npoints.capacity() + 2 * xarray.capacity()) * 4 + peval.capacity() * sizeof(PartialEval) +
           2 * pcandidates.capacity() * sizeof(Candidate);
}

template <class Load>
void run(benchmark::State& state, const std::string& text, Load load) {
    static NullBuf null_buf;
    static std::ostream null_out(&null_buf);
    con.bind(std::cin, null_out);
    TokenStream ts;
    ts.text = text;
    double base_total = 0, load_total = 0, peak_over_file = 0;
    bool first = true;
    for (auto _ : state) {
        std::vector<std::string_view>().swap(ts.words);
        auto t0 = std::chrono::steady_clock::now();
        tokenize(ts);
        double sum = 0;
        for (std::string_view w : ts.words) {
            double v = 0;
            std::from_chars(w.data(), w.data() + w.size(), v);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
        double base = seconds_since(t0);

        std::vector<std::string_view>().swap(ts.words);  // both phases split into fresh memory
        long before = reset_for_load(first);
        t0 = std::chrono::steady_clock::now();
        tokenize(ts);
        detect_filetype(ts);
        if (load(ts) != 0) state.SkipWithError("the reader refused the generated text");
        evaluate_table();
        double loaded = seconds_since(t0);
        if (first) {
            double extra = static_cast<double>(rss_kb("VmHWM:") - before) * 1024;
            peak_over_file = (static_cast<double>(text.size()) + extra - static_cast<double>(table_bytes())) /
                             static_cast<double>(text.size());
            state.counters["table_over_file"] = static_cast<double>(table_bytes()) / static_cast<double>(text.size());
            first = false;
        }
        state.SetIterationTime(loaded);
        base_total += base;
        load_total += loaded;
    }
    state.counters["MB"] = static_cast<double>(text.size()) / (1 << 20);
    state.counters["baseline_s"] = base_total / static_cast<double>(state.iterations());
    state.counters["load_s"] = load_total / static_cast<double>(state.iterations());
    state.counters["ratio"] = load_total / base_total;
    state.counters["peak_over_file"] = peak_over_file;
    state.counters["breakpoints"] = 0;
    long total = 0;
    for (const auto& p : parray) total += static_cast<long>(p.size());
    state.counters["breakpoints"] = static_cast<double>(total);
    reset_table();
    con.bind(std::cin, std::cout);
}

void BM_SpearPartialsLoad(benchmark::State& state) {
    static const std::string text = spear_partials_text();
    run(state, text, read_spear_partials);
}

void BM_SpearFramesLoad(benchmark::State& state) {
    static const std::string text = spear_frames_text();
    run(state, text, read_spear_frames);
}

void BM_SdifTrcLoad(benchmark::State& state) {
    static const std::string text = sdif_text();
    run(state, text, [](const TokenStream& ts) { return read_sdif_tracks(ts, kTypeSdifTrc); });
}

// The benchmark table of BM_SdifTrcLoad, saved as binary SDIF (float64 rows) once per process.
const std::string& binary_sdif_file() {
    static const std::string path = [] {
        static NullBuf null_buf;
        static std::ostream null_out(&null_buf);
        con.bind(std::cin, null_out);
        std::string p = "/tmp/lumentrove-bench-" + std::to_string(::getpid()) + ".sdif";
        std::remove(p.c_str());
        TokenStream ts = tokenize_text(sdif_text());
        reset_table();
        reset_settings();
        detect_filetype(ts);
        read_sdif_tracks(ts, kTypeSdifTrc);
        ExportFile out;
        if (out.create(p, ExportStyle::Text)) {
            write_sdif_binary(out, whole_partials(), "bench");
            out.finish();
        }
        reset_table();
        con.bind(std::cin, std::cout);
        return p;
    }();
    return path;
}

void BM_SdifBinaryLoad(benchmark::State& state) {
    static NullBuf null_buf;
    static std::ostream null_out(&null_buf);
    const std::string& path = binary_sdif_file();
    con.bind(std::cin, null_out);
    double base_total = 0, load_total = 0, eval_total = 0, peak_over_file = 0, size = 0;
    bool first = true;
    for (auto _ : state) {
        // Baseline: the bytes with fread, every 8-byte value byte-swapped and summed.
        auto t0 = std::chrono::steady_clock::now();
        {
            std::FILE* f = std::fopen(path.c_str(), "rb");
            if (!f) {
                state.SkipWithError("no benchmark file");
                break;
            }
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
            benchmark::DoNotOptimize(sum);
            size = static_cast<double>(got);
        }
        double base = seconds_since(t0);

        long before = reset_for_load(first);
        t0 = std::chrono::steady_clock::now();
        if (read_sdif_binary_file(path) != 0) state.SkipWithError("the reader refused the file");
        double loaded = seconds_since(t0);
        if (first) {
            double extra = static_cast<double>(rss_kb("VmHWM:") - before) * 1024;
            state.counters["peak_MB"] = extra / (1 << 20);
            peak_over_file = (extra - static_cast<double>(table_bytes())) / size;
            state.counters["table_over_file"] = static_cast<double>(table_bytes()) / size;
            first = false;
        }
        t0 = std::chrono::steady_clock::now();
        evaluate_table();
        eval_total += seconds_since(t0);
        state.SetIterationTime(loaded);
        base_total += base;
        load_total += loaded;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["MB"] = size / (1 << 20);
    state.counters["baseline_s"] = base_total / n;
    state.counters["load_s"] = load_total / n;
    state.counters["evaluate_s"] = eval_total / n;
    state.counters["MB_per_s"] = size / (1 << 20) / (load_total / n);
    state.counters["ratio"] = load_total / base_total;
    state.counters["peak_over_file"] = peak_over_file;
    long total = 0;
    for (const auto& p : parray) total += static_cast<long>(p.size());
    state.counters["breakpoints"] = static_cast<double>(total);
    reset_table();
    con.bind(std::cin, std::cout);
    std::remove(path.c_str());
}

}  // namespace

BENCHMARK(BM_SpearPartialsLoad)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpearFramesLoad)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdifTrcLoad)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdifBinaryLoad)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
