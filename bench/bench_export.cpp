// SPEAR and SDIF text export of ~200 MB tables, against a baseline that writes the same numbers (the floats the
// export writes) with a plain std::to_chars (shortest form, one blank between numbers) through the same buffered file, timed in the same
// iterations. Counters: MB written, export and baseline MB/s, ratio = export time / baseline time.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/settings.h"
#include "core/table.h"
#include "formats/export_file.h"
#include "formats/sdif_writer.h"
#include "formats/spear_writer.h"

namespace {

struct NullBuf : std::streambuf {
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void install(std::vector<std::vector<Breakpoint>> table) {
    reset_table();
    parray = std::move(table);
    partials = static_cast<int>(parray.size());
    npoints.assign(partials + kSpareEntries, 0);
    for (int i = 0; i < partials; ++i) npoints[i] = static_cast<int>(parray[i].size());
    xarray.assign(partials + kSpareEntries, XEntry{});
    allocate_side_arrays();
    sndstart = 1e9;
    sndlen = 0;
    maxamp = -200;
    for (const auto& p : parray) {
        sndstart = std::min(sndstart, p.front().time);
        sndlen = std::max(sndlen, p.back().time);
        for (const auto& b : p) maxamp = std::max(maxamp, b.amp);
    }
}

// The SPEAR benchmark table: partials of 300 points 10 ms apart (the reader benchmark's SPEAR text), as many as
// make about 200 MB of export.
void spear_table() {
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(0, 1);
    const int points = 300;
    const int count = static_cast<int>((200u << 20) / (40 + points * 30));
    std::vector<std::vector<Breakpoint>> t(count);
    for (auto& p : t) {
        double start = u(rng) * 100, f = 50 + u(rng) * 5000;
        for (int j = 0; j < points; ++j)
            p.push_back(Breakpoint{static_cast<float>(start + j * 0.01), static_cast<float>(f * (1 + 0.001 * u(rng))),
                                   static_cast<float>(amp2db(0.2 * u(rng))), 0, 0, 0});
    }
    install(std::move(t));
}

// The SDIF benchmark table: 2000 partials (just under the export's limit) with breakpoints every 10 ms over
// 27 s, which a 10 ms grid writes as about 200 MB.
void sdif_table() {
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> u(0, 1);
    const int tracks = 2000, points = 2700;
    std::vector<std::vector<Breakpoint>> t(tracks);
    for (int r = 0; r < tracks; ++r) {
        for (int j = 0; j < points; ++j)
            t[r].push_back(Breakpoint{j * 0.01f, static_cast<float>((r + 1) * 11.0 * (1 + 0.001 * u(rng))),
                                      static_cast<float>(amp2db(0.1 * u(rng))),
                                      static_cast<float>(6.28 * u(rng)), 0, 0});
    }
    install(std::move(t));
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Writes the numbers with to_chars, a blank after each and a line end after every `per_line`.
void write_baseline(const std::string& name, const std::vector<float>& numbers, int per_line) {
    ExportFile out;
    if (!out.create(name, ExportStyle::Text)) return;
    int k = 0;
    for (float v : numbers) {
        char* p = out.room(kNumberRoom + 1);
        p = std::to_chars(p, p + kNumberRoom, v).ptr;
        *p++ = ++k == per_line ? '\n' : ' ';
        if (k == per_line) k = 0;
        out.advance(p);
    }
    out.finish();
}

template <class Export>
void run(benchmark::State& state, const std::vector<float>& numbers, int per_line, const std::string& answers,
         Export export_fn) {
    static NullBuf null_buf;
    static std::ostream null_out(&null_buf);
    char tmpl[] = "/tmp/lt-bench-export.XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string out_name = dir + "/export.txt", base_name = dir + "/baseline.txt";
    double base_total = 0, export_total = 0, bytes = 0, base_bytes = 0;
    for (auto _ : state) {
        std::filesystem::remove(base_name);
        auto t0 = std::chrono::steady_clock::now();
        write_baseline(base_name, numbers, per_line);
        base_total += seconds_since(t0);
        base_bytes = static_cast<double>(std::filesystem::file_size(base_name));

        std::filesystem::remove(out_name);
        std::istringstream in(out_name + "\n" + answers);
        con.bind(in, null_out);
        t0 = std::chrono::steady_clock::now();
        export_fn();
        double t = seconds_since(t0);
        con.bind(std::cin, std::cout);
        if (!std::filesystem::exists(out_name)) state.SkipWithError("the export wrote nothing");
        bytes = static_cast<double>(std::filesystem::file_size(out_name));
        state.SetIterationTime(t);
        export_total += t;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["MB"] = bytes / (1 << 20);
    state.counters["export_MBps"] = bytes / (1 << 20) / (export_total / n);
    state.counters["baseline_MB"] = base_bytes / (1 << 20);
    state.counters["baseline_MBps"] = base_bytes / (1 << 20) / (base_total / n);
    state.counters["ratio"] = export_total / base_total;
    std::filesystem::remove_all(dir);
}

void BM_SpearExport(benchmark::State& state) {
    spear_table();
    // The numbers the export writes: per partial index, count, first and last time; per point time, frequency
    // and relative linear amplitude.
    std::vector<float> numbers;
    const float ref = db2amp(maxamp);
    for (int i = 0; i < partials; ++i) {
        const auto& p = parray[i];
        numbers.insert(numbers.end(), {float(i), float(p.size()), p.front().time, p.back().time});
        for (const auto& b : p) numbers.insert(numbers.end(), {b.time, b.freq, db2amp(b.amp) / ref});
    }
    run(state, numbers, 3, "", [] { spear(sndstart, sndlen, maxamp); });
    reset_table();
}

void BM_SdifExport(benchmark::State& state) {
    sdif_table();
    // The numbers the export writes: per frame its time and row count; per row track, frequency, amplitude
    // and phase (here every track sounds in every frame but the last breakpoint's).
    std::vector<float> numbers;
    const int frames = static_cast<int>(parray[0].size()) - 1;
    for (int k = 0; k < frames; ++k) {
        numbers.insert(numbers.end(), {k * 0.01f, float(partials)});
        for (int i = 0; i < partials; ++i) {
            const auto& b = parray[i][k];
            numbers.insert(numbers.end(), {float(i + 1), b.freq, db2amp(b.amp) * live_gain, b.phase});
        }
    }
    run(state, numbers, 4, "0.01\n", [] { sdif(sndstart, sndlen, maxamp, 0, 44100); });
    reset_table();
}

}  // namespace

BENCHMARK(BM_SpearExport)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdifExport)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
