// Time stretch, frequency exponent, level compander, frequency and pitch mirrors, retrograde and reversal.
#include "edit/scaling.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/table.h"
#include "edit/transform_support.h"

float newscale_reft = 0;

namespace {

using Points = std::vector<Breakpoint>;

bool is_sel(const Breakpoint& b) { return b.selected == 1; }

bool holds_selection(const Points& pts) { return std::any_of(pts.begin(), pts.end(), is_sel); }

// Every command here writes only the partials that hold a selection: each is noted before its first write.
bool note_if_selected(int i) {
    if (!holds_selection(parray[static_cast<std::size_t>(i)])) return false;
    note_partial_write(i);
    return true;
}

// Every gap that begins at a selected breakpoint grows by `stretch`, and the later material moves along; a
// selected first breakpoint moves away from the reference time by the same factor. Calls put(j, new time) for
// every breakpoint in order, so that the new times can be checked before any is written.
template <class Put>
void stretched_times(const Points& pts, float reft, float stretch, Put&& put) {
    float prev_old = pts.front().time;
    float prev_new = is_sel(pts.front()) ? reft + (pts.front().time - reft) * stretch : prev_old;
    put(0, prev_new);
    for (std::size_t j = 1; j < pts.size(); ++j) {
        float old = pts[j].time;
        float gap = old - prev_old;
        if (is_sel(pts[j - 1])) gap *= stretch;
        prev_new += gap;
        put(j, prev_new);
        prev_old = old;
    }
}

// Refuses, changing nothing, when a stretched time would leave the table's bounds.
bool stretch_time(float stretch) {
    float reft = sndlen;
    for (int i = 0; i < partials; ++i) {
        const Points& pts = parray[static_cast<std::size_t>(i)];
        if (!holds_selection(pts)) continue;
        for (const auto& b : pts)
            if (is_sel(b)) reft = std::min(reft, b.time);
    }
    bool in_bounds = true;
    for (const auto& pts : parray)
        if (holds_selection(pts))
            stretched_times(pts, reft, stretch,
                            [&](std::size_t, float t) { in_bounds = in_bounds && within_file_bounds(t); });
    if (!results_in_bounds_or_report(in_bounds, "scale")) return false;
    con.printf("Reference time = %f\n", reft);
    newscale_reft = reft;
    for (int i = 0; i < partials; ++i) {
        if (!note_if_selected(i)) continue;
        peval[static_cast<std::size_t>(i)].selected = 1;
        Points& pts = parray[static_cast<std::size_t>(i)];
        stretched_times(pts, reft, stretch, [&](std::size_t j, float t) { pts[j].time = t; });
    }
    return true;
}

// The exponent's new frequency of every selected breakpoint of the selected runs whose result is finite, each
// passed to put(breakpoint, frequency); a point at 0 Hz leaves its run no mean to scale around.
template <class Put>
void deviated_freqs(Points& pts, float exponent, Put&& put) {
    for_each_selected_run(pts, [&](int s, int e) {
        float sum = 0;
        for (int k = s; k <= e; ++k) sum = static_cast<float>(sum + 1.0 / pts[static_cast<std::size_t>(k)].freq);
        float mean = static_cast<float>(e - s + 1) / sum;
        if (!(std::isfinite(mean) && mean > 0)) return;
        for (int k = s; k <= e; ++k) {
            auto& b = pts[static_cast<std::size_t>(k)];
            if (!is_sel(b)) continue;
            float f = mean * std::pow(b.freq / mean, exponent);
            if (std::isfinite(f)) put(b, f);
        }
    });
}

// The compander's new level of every selected breakpoint of the selected runs whose result is finite.
template <class Put>
void companded_levels(Points& pts, float compand, Put&& put) {
    float gain = std::fabs(compand);
    for_each_selected_run(pts, [&](int s, int e) {
        double sum = 0;
        for (int k = s; k <= e; ++k) sum += pts[static_cast<std::size_t>(k)].amp;
        float mean = static_cast<float>(sum / (e - s + 1));
        for (int k = s; k <= e; ++k) {
            auto& b = pts[static_cast<std::size_t>(k)];
            if (!is_sel(b)) continue;
            float a = (b.amp - mean) * gain + mean;
            if (std::isfinite(a)) put(b, a);
        }
    });
}

// The mirror frequency moved inside the frequency range, printed when it moved.
float clamp_mirror(float m) {
    float mirror = m;
    if (minfreq >= mirror) mirror = static_cast<float>(minfreq * 1.05);
    if (mirror >= maxfreq) mirror = static_cast<float>(maxfreq * 0.95);
    if (mirror != m) con.printf("Closest acceptable mirror frequency = %f (Hz)\n", mirror);
    return mirror;
}

// Exchanges frequency, amplitude and logfreq (and the times too, with `times`) end for end between breakpoints s
// and e, one line per exchange.
void exchange_run(Points& pts, int partial, int s, int e, bool times) {
    for (int i = 0; s + i < e - i; ++i) {
        auto& a = pts[static_cast<std::size_t>(s + i)];
        auto& z = pts[static_cast<std::size_t>(e - i)];
        std::swap(a.freq, z.freq);
        std::swap(a.amp, z.amp);
        std::swap(a.logfreq, z.logfreq);
        if (times) std::swap(a.time, z.time);
        // One line per exchange, formatted in place: a large selection prints hundreds of thousands of them.
        char text[64];
        int n = std::snprintf(text, sizeof text, "i = %d\tj = %d\tk = %d\n", partial, s, i);
        con.print(std::string_view(text, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof text) - 1))));
    }
}

}  // namespace

void newscale(float stretch, float exponent, float compand) {
    if (std::fabs(static_cast<double>(stretch)) < 0.1) {
        con.refuse("Time-stretch must be > 0.1");
        return;
    }
    if (!finite_or_report(stretch, "scale") || !finite_or_report(exponent, "scale") ||
        !finite_or_report(compand, "scale"))
        return;
    // Every result is checked before anything changes: the stretch checks its own, the exponent's and the
    // compander's are checked here first.
    bool in_bounds = true;
    for (auto& pts : parray) {
        if (exponent != 1)
            deviated_freqs(pts, exponent,
                           [&](Breakpoint&, float f) { in_bounds = in_bounds && within_file_bounds(f); });
        if (compand != 1)
            companded_levels(pts, compand, [&](Breakpoint&, float a) { in_bounds = in_bounds && level_in_bounds(a); });
    }
    if (!results_in_bounds_or_report(in_bounds, "scale")) return;
    if (stretch != 1 && stretch != -1) {
        if (stretch < 0) con.wip();
        else if (!stretch_time(stretch)) return;
    }
    if (exponent == 1 && compand == 1) return;
    for (int i = 0; i < partials; ++i) {
        if (!note_if_selected(i)) continue;
        Points& pts = parray[static_cast<std::size_t>(i)];
        if (exponent != 1) deviated_freqs(pts, exponent, [](Breakpoint& b, float f) { b.freq = f; });
        if (compand != 1) companded_levels(pts, compand, [](Breakpoint& b, float a) { b.amp = a; });
    }
}

void mirror3d(float frequency) {
    if (!finite_or_report(frequency, "mirror frequency")) return;
    float m = clamp_mirror(frequency);
    double lo = minfreq, hi = maxfreq;
    for (int i = 0; i < partials; ++i) {
        if (!note_if_selected(i)) continue;
        for (auto& b : parray[static_cast<std::size_t>(i)]) {
            if (!is_sel(b)) continue;
            double f = b.freq;
            double g = f < m ? hi - (f - lo) * (hi - m) / (m - lo) : (hi - f) * (m - lo) / (hi - m) + lo;
            auto v = static_cast<float>(g);
            if (std::isfinite(v)) b.freq = v;
        }
    }
    con.printf("Mirroring frequencies @%f\n", m);
}

void mirror_pitch(float frequency) {
    if (!finite_or_report(frequency, "mirror frequency")) return;
    float m = clamp_mirror(frequency);
    auto mirrored = [m](const Breakpoint& b) { return static_cast<float>(m / static_cast<double>(b.freq / m)); };
    bool in_bounds = true;
    for (const auto& pts : parray)
        for (const auto& b : pts)
            if (is_sel(b) && std::isfinite(mirrored(b))) in_bounds = in_bounds && within_file_bounds(mirrored(b));
    if (!results_in_bounds_or_report(in_bounds, "mirror frequency")) return;
    for (int i = 0; i < partials; ++i) {
        if (!note_if_selected(i)) continue;
        for (auto& b : parray[static_cast<std::size_t>(i)]) {
            if (!is_sel(b)) continue;
            auto v = mirrored(b);
            if (std::isfinite(v)) b.freq = v;
        }
    }
    con.printf("Mirroring pitch intervals @%f\n", m);
}

void retro() {
    con.printf("partials = %d\n", partials);
    for (int i = 0; i < partials; ++i) {
        if (!note_if_selected(i)) continue;
        Points& pts = parray[static_cast<std::size_t>(i)];
        for_each_selected_run(pts, [&](int s, int e) { exchange_run(pts, i, s, e, false); });
    }
}

void reverse() {
    con.printf("partials = %d\n", partials);
    for (const auto& pts : parray)
        if (holds_selection(pts) && !std::all_of(pts.begin(), pts.end(), is_sel)) {
            con.refuse("Reverse can work only on selections");
            con.line("\tmade of entire partials!");
            return;
        }
    float mint = sndlen, maxt = 0;
    for (const auto& pts : parray)
        if (holds_selection(pts)) {
            mint = std::min(mint, pts.front().time);
            maxt = std::max(maxt, pts.back().time);
        }
    float tau = (mint + maxt) / 2;
    con.printf("MINT = %f\tMAXT = %f\tTAU = %f\n", mint, maxt, tau);
    for (int i = 0; i < partials; ++i) {
        if (!note_if_selected(i)) continue;
        Points& pts = parray[static_cast<std::size_t>(i)];
        for_each_selected_run(pts, [&](int s, int e) { exchange_run(pts, i, s, e, true); });
        for (auto& b : pts) b.time = 2 * tau - b.time;
    }
}
