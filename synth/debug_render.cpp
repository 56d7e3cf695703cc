// The debug renderer: one partial or selected run after another on the calling thread, written as the raw
// float file and converted from it to a 16-bit AIFF file; and its slope functions.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "synth/aiff.h"
#include "live/live_state.h"
#include "synth/oscillator.h"
#include "synth/render.h"
#include "live/render_buffer.h"
#include "core/console.h"
#include "core/settings.h"

namespace {

constexpr float kPiF = 3.1415927f;
constexpr float kTwoPiF = 6.2831855f;
constexpr float kFourPiF = 12.566371f;

float phi = 0;  // the debug renderer's running oscillator phase

// A run of selected breakpoints: partial, first breakpoint, partial again, last breakpoint.
struct SynthRun {
    std::int32_t p, first, p2, last;
};

float amp(const std::vector<Breakpoint>& b, int j) { return db2amp(b[static_cast<std::size_t>(j)].amp); }
float tm(const std::vector<Breakpoint>& b, int j) { return b[static_cast<std::size_t>(j)].time; }
float fq(const std::vector<Breakpoint>& b, int j) { return b[static_cast<std::size_t>(j)].freq; }

float slope(const std::vector<Breakpoint>& b, int j) { return (amp(b, j + 1) - amp(b, j)) / (tm(b, j + 1) - tm(b, j)); }
float slope_from_silence(const std::vector<Breakpoint>& b, int j) { return amp(b, j + 1) / (tm(b, j + 1) - tm(b, j)); }
float slope_to_silence(const std::vector<Breakpoint>& b, int j) { return (0 - amp(b, j)) / (tm(b, j + 1) - tm(b, j)); }
float slope_two(const std::vector<Breakpoint>& b, int j) { return (amp(b, j + 2) - amp(b, j)) / (tm(b, j + 2) - tm(b, j)); }

// trunc(v) of a single-precision sample position.
std::int64_t idx(float v) { return sample_index(static_cast<double>(v)); }

// The oscillator of one partial or run while it renders.
struct Voice {
    float a = 0, astep = 0, f = 0, fstep = 0;
    int j = 0;  // the breakpoint the current segment starts from
};

// Adds one sample of the voice at index s; `ramp` is the phase below which the onset ramp scales the sample.
void add_sample(Voice& v, float Rf, float ramp, std::vector<float>& buf, std::int64_t s) {
    v.f += v.fstep;
    phi = (kTwoPiF / Rf) * v.f + phi;
    v.a += v.astep;
    if (phi > kFourPiF) phi -= kTwoPiF;
    float y = std::sin(phi) * v.a;
    if (phi <= ramp) y = y * phi / ramp;
    if (s >= 0 && s < static_cast<std::int64_t>(buf.size())) buf[static_cast<std::size_t>(s)] += y;
}

// Every partial from phase 0, moving to the next segment one sample after its breakpoint's sample.
void render_partial(const std::vector<Breakpoint>& b, float Rf, std::vector<float>& buf) {
    int n = static_cast<int>(b.size());
    phi = 0;
    std::int64_t first = idx(tm(b, 0) * Rf), last = idx(tm(b, n - 1) * Rf) - 1;
    if (last <= first) return;
    Voice v{amp(b, 0), slope(b, 0) / Rf, fq(b, 0), tanfreq(b.data(), 0) / Rf, 0};
    for (std::int64_t s = first; s < last; ++s) {
        if (v.j + 2 < n && s > idx(tm(b, v.j + 1) * Rf)) {
            int j = v.j;
            v.a = amp(b, j + 1);
            v.f = fq(b, j + 1);
            if (j + 3 < n && idx((tm(b, j + 2) - tm(b, j + 1)) * Rf) == 0) {
                // The next segment is shorter than a sample: it and the one after are taken as one.
                v.astep = slope_two(b, j + 1) / Rf;
                v.fstep = (fq(b, j + 3) - fq(b, j + 1)) / (tm(b, j + 3) - tm(b, j + 1)) / Rf;
                v.j = j + 2;
            } else {
                v.astep = slope(b, j + 1) / Rf;
                v.fstep = tanfreq(b.data(), j + 1) / Rf;
                v.j = j + 1;
            }
        }
        add_sample(v, Rf, kPiF, buf, s);
    }
}

// A selected run from its first to its last breakpoint's sample, both included. A run that follows an
// unselected breakpoint fades in from silence over its first segment; one followed by an unselected breakpoint
// fades out to silence over the segment that ends at its last breakpoint, whose own sample stays silent, so the
// run ends without a step. A run that reaches the partial's end holds its last breakpoint's level and frequency
// for that final sample, as a whole partial ends at its own level.
void render_run(const SynthRun& c, long index, const std::vector<Breakpoint>& b, float Rf,
                std::vector<float>& buf) {
    int n = static_cast<int>(b.size()), F = c.first, L = c.last;
    if (F >= n - 1) return;  // the partial's last breakpoint alone: no segment, no sound
    bool fades_out = L < n - 1;
    phi = b[static_cast<std::size_t>(F)].phase;
    std::int64_t s = idx(tm(b, F) * Rf), e = idx(tm(b, L) * Rf);
    Voice v{amp(b, F), 0, fq(b, F), tanfreq(b.data(), F) / Rf, F};
    if (F == 0) {
        v.astep = slope(b, 0) / Rf;
    } else {
        v.astep = slope_from_silence(b, F) / Rf;
        v.a = 0;
        con.line("*");
    }
    if (s > e) return;
    for (; s <= e; ++s) {
        if (v.j < L && s >= idx(tm(b, v.j + 1) * Rf)) {
            int j = v.j + 1;  // the breakpoint the new segment starts from
            v.a = amp(b, j);
            v.f = fq(b, j);
            if (j == L) {
                v.astep = 0;
                v.fstep = 0;
                if (fades_out) v.a = 0;
                v.j = L;
            } else {
                bool merge = j + 2 <= L && idx((tm(b, j + 1) - tm(b, j)) * Rf) == 0;
                int to = merge ? j + 2 : j + 1;  // where the new segment ends
                if (merge) {
                    v.astep = slope_two(b, j) / Rf;
                    v.fstep = (fq(b, j + 2) - fq(b, j)) / (tm(b, j + 2) - tm(b, j)) / Rf;
                } else {
                    v.astep = slope(b, j) / Rf;
                    v.fstep = tanfreq(b.data(), j) / Rf;
                }
                if (fades_out && to == L) {
                    v.astep = (0 - v.a) / (tm(b, L) - tm(b, j)) / Rf;
                    con.printf("@%d: candidate[%ld] = [%d]:%d -> %d\n", j, index, c.p, F, L);
                }
                v.j = to - 1;
            }
        }
        add_sample(v, Rf, kTwoPiF, buf, s);
    }
}

// Runs of consecutive selected breakpoints that count: three or more, or any that reaches the partial's end.
std::vector<SynthRun> find_runs(const std::vector<std::vector<Breakpoint>>& table, int count) {
    std::vector<SynthRun> runs;
    for (int p = 0; p < count; ++p) {
        const auto& b = table[static_cast<std::size_t>(p)];
        int n = static_cast<int>(b.size());
        for (int j = 0; j < n;) {
            if (b[static_cast<std::size_t>(j)].selected != 1) {
                ++j;
                continue;
            }
            int L = j;
            while (L + 1 < n && b[static_cast<std::size_t>(L + 1)].selected == 1) ++L;
            if (L == n - 1 || L - j + 1 >= 3) runs.push_back(SynthRun{p, j, p, L});
            j = L + 1;
        }
    }
    return runs;
}

bool file_exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Writes the float file, then (by mode) the AIFF file converted from the buffer.
void write_files(std::int16_t mode, std::string& name, const std::vector<float>& buf, float length, float Rf) {
    std::string fp = name + ".fp";
    double peak = 0;
    for (float x : buf) peak = std::max(peak, std::fabs(static_cast<double>(x)));
    auto N = static_cast<std::int64_t>(buf.size());
    // The float file is this render's scratch copy in mode 88: one that was there before is not ours to grow
    // and then delete.
    bool keep_existing = mode == kRenderAiff && file_exists(fp);
    if (keep_existing) {
        con.printf("//Keeping the existing floating-point file \"%s\" as it is\n", fp.c_str());
    } else if (write2rawfloatfile(name, buf.data(), N) == 0) {
        con.line("\a\n//\tf_DONE!");
    }
    if (mode == kRenderFloat) return;
    if (mode == kRenderAiff && !keep_existing) {
        std::remove(fp.c_str());
        con.line("//Removing floating-point file...");
    }
    float factor = peak > 0 ? 32764.0f / static_cast<float>(peak) : 0.0f;
    con.printf("//Converting... max.amp = %f\n", peak);
    con.printf("//Multiplying by          %f...\n", static_cast<double>(factor));
    std::vector<unsigned char> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(2 * N));
    } catch (const std::bad_alloc&) {
        con.printf("Not enough memory to convert %lld samples: no sound file written\n", static_cast<long long>(N));
        return;
    }
    for (std::int64_t k = 0; k < N; ++k)
        put_sample16(&bytes[static_cast<std::size_t>(2 * k)], saturate16(buf[static_cast<std::size_t>(k)] * factor));
    name += ".AIFF";
    if (write_aiff_samples(name, bytes.data(), N, length, Rf) != 0) return;
    con.line("//Deallocating buffers...\a\n//\ts_DONE!");
}

}  // namespace

float lin_tanamp(int p, int j) { return slope(parray[static_cast<std::size_t>(p)], j); }
float lins_tanamp(int p, int j) { return slope_from_silence(parray[static_cast<std::size_t>(p)], j); }
float linh_tanamp(int p, int j) { return slope_to_silence(parray[static_cast<std::size_t>(p)], j); }
float lin_bug_tanamp(int p, int j) { return slope_two(parray[static_cast<std::size_t>(p)], j); }

void synth33(float /*start*/, std::int16_t mode, std::string* name, const std::vector<std::vector<Breakpoint>>& table,
             const std::vector<std::int32_t>& /*counts*/, int /*ignored*/, int count, std::int16_t selected_only) {
    con.printf("//Additive oscillator-bank synthesizer:%s\n\n", name ? name->c_str() : "");
    detach_render_buffer();
    const float Rf = static_cast<float>(R);
    count = std::min(count, static_cast<int>(table.size()));

    float length = sndlen;
    std::vector<SynthRun> runs;
    if (selected_only == 1) {
        length = 0;
        for (int p = 0; p < count; ++p)
            for (const auto& b : table[static_cast<std::size_t>(p)])
                if (b.selected == 1) length = std::max(length, b.time);
        runs = find_runs(table, count);
        con.printf("Number of candidates: %d\n", static_cast<int>(runs.size()));
    }
    con.printf("Audio length: %f\n", static_cast<double>(length));
    float samples = std::trunc(length * Rf);
    if (!(samples == samples) || !can_hold_floats(samples)) {
        con.printf("Cannot render %.3f s at %.0f Hz: not enough memory for %.0f samples; nothing rendered\n",
                   static_cast<double>(length), R, static_cast<double>(samples));
        return;
    }
    std::int64_t N = samples < 1 ? 0 : static_cast<std::int64_t>(samples);
    con.printf("//Allocating %ld bytes buffer RAM\n", static_cast<long>(4 * N));
    std::vector<float> buf;
    try {
        buf.assign(static_cast<std::size_t>(N), 0.0f);
    } catch (const std::bad_alloc&) {
        con.printf("Cannot render %.3f s at %.0f Hz: not enough memory for %lld samples; nothing rendered\n",
                   static_cast<double>(length), R, static_cast<long long>(N));
        return;
    }
    if (mode != kRenderPlay) con.line(std::string(static_cast<std::size_t>((N + 440) / 441), '.'));

    if (selected_only != 1) {
        for (int p = 0; p < count; ++p) {
            const auto& b = table[static_cast<std::size_t>(p)];
            if (b.empty()) continue;
            if (verbose) con.printf("//... rendering partial# %5d:\t%f\t%f\n", p, b[0].freq, b[0].amp);
            render_partial(b, Rf, buf);
        }
    } else {
        for (std::size_t c = 0; c < runs.size(); ++c) {
            const SynthRun& run = runs[c];
            const auto& b = table[static_cast<std::size_t>(run.p)];
            if (mode != kRenderPlay)
                con.printf("x1= %d\ty1= %d\tx1= %d\ty1= %d\n", run.p, run.first, run.p2, run.last);
            if (verbose)
                con.printf("//... rendering partial# %5ld:\t%f\t%f\n", static_cast<long>(c),
                           b[static_cast<std::size_t>(run.first)].freq, b[static_cast<std::size_t>(run.first)].amp);
            render_run(run, static_cast<long>(c), b, Rf, buf);
            if (mode != kRenderPlay)
                con.printf("candidate #: %ld of %d\n", static_cast<long>(c + 1), static_cast<int>(runs.size()));
        }
    }

    if (mode != kRenderPlay) {
        if (!name) {
            con.refuse("No sound-file name: nothing written");
            return;
        }
        write_files(mode, *name, buf, length, Rf);
    }
}
