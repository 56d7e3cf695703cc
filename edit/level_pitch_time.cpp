// Fades, gain, constant and gliding transposition, and the time shift of the selected breakpoints.
#include "edit/level_pitch_time.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/console.h"
#include "core/settings.h"
#include "core/table.h"
#include "edit/transform_support.h"

namespace {

bool is_sel(const Breakpoint& b) { return b.selected == 1; }

// One candidate of the gliding transposition; the means only feed the debug listing.
struct GlideRun {
    int partial, first, last;
    float t0, f0, f1, target, t1, mean, factor;
};

// Harmonic mean of the run's frequencies: the number of points over the sum of their reciprocals.
float harmonic_mean(const std::vector<Breakpoint>& pts, int first, int last) {
    float sum = 0;
    for (int k = first; k <= last; ++k) sum = static_cast<float>(sum + 1.0 / pts[static_cast<std::size_t>(k)].freq);
    return static_cast<float>(last - first + 1) / sum;
}

// The most negative shift every selected partial allows: its first selected breakpoint stays at or after time 0
// and strictly after an unselected predecessor, whose gap it may close by half.
float limit_negative_shift(float d) {
    for (const auto& pts : parray)
        if (is_sel(pts.front()) && pts.front().time + d < 0) d = -pts.front().time;
    for (const auto& pts : parray)
        for (std::size_t k = 1; k < pts.size(); ++k) {
            if (!is_sel(pts[k]) || is_sel(pts[k - 1])) continue;
            if (pts[k - 1].time >= pts[k].time + d) {
                d = -(pts[k].time - pts[k - 1].time) / 2;
                break;
            }
        }
    return d;
}

// Whether f holds for every selected breakpoint.
template <class F>
bool all_selected(F&& f) {
    for (const auto& pts : parray)
        for (const auto& b : pts)
            if (is_sel(b) && !f(b)) return false;
    return true;
}

// A glide's frequency at breakpoint b: the factor reached in proportion to the time into the run.
float glided(const GlideRun& c, const Breakpoint& b) {
    float x = (b.time - c.t0) / (c.t1 - c.t0);
    return b.freq * std::pow(c.factor, x);
}

}  // namespace

void fade(int in) {
    // A ramp lowers no level by more than 96 dB.
    if (!results_in_bounds_or_report(all_selected([](const Breakpoint& b) { return level_in_bounds(b.amp - 96.0); }),
                                     in == 1 ? "fade-in" : "fade-out"))
        return;
    for (std::size_t i = 0; i < parray.size(); ++i) {
        auto& pts = parray[i];
        for_each_selected_run(pts, [&](int s, int e) {
            if (e <= s) return;
            note_partial_write(static_cast<int>(i));
            float len = static_cast<float>(e - s);
            for (int k = s; k <= e; ++k) {
                auto& b = pts[static_cast<std::size_t>(k)];
                if (in == 1) {
                    float x = static_cast<float>(k - s) / len;
                    b.amp = static_cast<float>(b.amp - 96.0 * (1.0 - x));
                } else {
                    b.amp = static_cast<float>(b.amp - 96.0 * (k - s) / len);
                }
            }
        });
    }
}

void gain(float level) {
    if (!finite_or_report(level, "gain")) return;
    if (!results_in_bounds_or_report(
            all_selected([&](const Breakpoint& b) { return level_in_bounds(static_cast<double>(b.amp) + level); }),
            "gain"))
        return;
    for (std::size_t i = 0; i < parray.size(); ++i) {
        bool noted = false;
        for (auto& b : parray[i]) {
            if (!is_sel(b)) continue;
            if (!noted) note_partial_write(static_cast<int>(i)), noted = true;
            b.amp += level;
        }
    }
}

void pitch(float factor) {
    if (!results_in_bounds_or_report(
            all_selected([&](const Breakpoint& b) { return within_file_bounds(static_cast<double>(b.freq) * factor); }),
            "pitch"))
        return;
    for (std::size_t i = 0; i < parray.size(); ++i)
        for (auto& b : parray[i]) {
            if (!is_sel(b)) continue;
            note_partial_write(static_cast<int>(i));
            if (b.freq == minfreq) minfreq *= factor;
            if (b.freq == maxfreq) maxfreq *= factor;
            b.freq *= factor;
            // The range widens to the transposed frequency rather than clipping it: clipping to the old range
            // would flatten whatever crosses an extreme that the walk has not transposed yet.
            if (b.freq < minfreq) minfreq = b.freq;
            if (b.freq > maxfreq) maxfreq = b.freq;
        }
    logmaxfreq = static_cast<float>(std::log(maxfreq / minfreq) / kLn2);
}

void va_pitch(float factor) {
    std::vector<Run> runs = source_runs(3);
    if (verbose) {
        con.line("Time-varying pitch shift:");
        con.printf("number of candidates: %d\n", static_cast<int>(runs.size()));
    }
    std::vector<GlideRun> cands;
    cands.reserve(runs.size());
    for (const auto& r : runs) {
        const auto& pts = parray[static_cast<std::size_t>(r.partial)];
        const auto& a = pts[static_cast<std::size_t>(r.first)];
        const auto& z = pts[static_cast<std::size_t>(r.last)];
        float mean = harmonic_mean(pts, r.first, r.last);
        cands.push_back({r.partial, r.first, r.last, a.time, a.freq, z.freq, mean * factor, z.time, mean, factor});
    }
    if (dbp)
        for (std::size_t c = 0; c < cands.size(); ++c)
            con.printf("cands[%d] @[%d]: %d-->%d (%f-->%f sec.) @%fHz\n", static_cast<int>(c), cands[c].partial,
                       cands[c].first, cands[c].last, cands[c].t0, cands[c].t1, cands[c].mean);
    // Points that all share one time give no glide to follow.
    auto glides = [](const GlideRun& c) { return c.t1 - c.t0 > 0; };
    bool in_bounds = true;
    for (const auto& c : cands)
        for (int k = c.first; glides(c) && k <= c.last; ++k)
            in_bounds = in_bounds && within_file_bounds(glided(c, parray[static_cast<std::size_t>(c.partial)]
                                                                       [static_cast<std::size_t>(k)]));
    if (!results_in_bounds_or_report(in_bounds, "pitch")) return;
    for (const auto& c : cands) {
        if (dbp) con.printf("TANFR = %fx/s\n", c.factor);
        if (!glides(c)) continue;
        note_partial_write(c.partial);
        auto& pts = parray[static_cast<std::size_t>(c.partial)];
        for (int k = c.first; k <= c.last; ++k) {
            auto& b = pts[static_cast<std::size_t>(k)];
            if (dbp)
                con.printf("t = %f dur = %f t/dur = %f\n", b.time - c.t0, c.t1 - c.t0, (b.time - c.t0) / (c.t1 - c.t0));
            b.freq = glided(c, b);
        }
    }
    recompute_all_pitch();
    refresh_logfreq();
    averages(partials);
}

void timesh(float shift) {
    if (!finite_or_report(shift, "time shift")) return;
    float d = shift;
    if (d == 0) return;
    if (d < 0) {
        d = limit_negative_shift(d);
        if (d != shift) con.printf("Closest acceptable time shift value: %f sec.\n", d);
    }
    // Times ascend, so a partial's last breakpoint is the one that moves furthest.
    bool in_bounds = true;
    for (const auto& pts : parray)
        if (std::any_of(pts.begin(), pts.end(), is_sel))
            in_bounds = in_bounds && within_file_bounds(static_cast<double>(pts.back().time) + d);
    if (!results_in_bounds_or_report(in_bounds, "time shift")) return;
    for (int i = 0; i < partials; ++i) {
        auto& pts = parray[static_cast<std::size_t>(i)];
        auto first = std::find_if(pts.begin(), pts.end(), is_sel);
        if (first == pts.end()) continue;
        note_partial_write(i);
        for (auto it = first; it != pts.end(); ++it) it->time += d;
    }
    recompute_times();
    con.printf("TIME SHIFTING by %f\n", d);
}
