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

// Every gap that begins at a selected breakpoint grows by `stretch`, and the later material moves along; a
// selected first breakpoint moves away from the reference time by the same factor.
void stretch_partial(Points& pts, float reft, float stretch) {
    float prev_old = pts.front().time;
    if (is_sel(pts.front())) pts.front().time = reft + (pts.front().time - reft) * stretch;
    for (std::size_t j = 1; j < pts.size(); ++j) {
        float old = pts[j].time;
        float gap = old - prev_old;
        if (is_sel(pts[j - 1])) gap *= stretch;
        pts[j].time = pts[j - 1].time + gap;
        prev_old = old;
    }
}

void stretch_time(float stretch) {
    float reft = sndlen;
    for (int i = 0; i < partials; ++i) {
        const Points& pts = parray[static_cast<std::size_t>(i)];
        if (!holds_selection(pts)) continue;
        peval[static_cast<std::size_t>(i)].selected = 1;
        for (const auto& b : pts)
            if (is_sel(b)) reft = std::min(reft, b.time);
    }
    con.printf("Reference time = %f\n", reft);
    newscale_reft = reft;
    for (auto& pts : parray)
        if (holds_selection(pts)) stretch_partial(pts, reft, stretch);
}

void scale_frequency_deviation(float exponent) {
    for (auto& pts : parray)
        for_each_selected_run(pts, [&](int s, int e) {
            float sum = 0;
            for (int k = s; k <= e; ++k) sum = static_cast<float>(sum + 1.0 / pts[static_cast<std::size_t>(k)].freq);
            float mean = static_cast<float>(e - s + 1) / sum;
            if (!(std::isfinite(mean) && mean > 0)) return;  // a point at 0 Hz leaves no mean to scale around
            for (int k = s; k <= e; ++k) {
                auto& b = pts[static_cast<std::size_t>(k)];
                if (!is_sel(b)) continue;
                float f = mean * std::pow(b.freq / mean, exponent);
                if (std::isfinite(f)) b.freq = f;
            }
        });
}

void compand_levels(float compand) {
    float gain = std::fabs(compand);
    for (auto& pts : parray)
        for_each_selected_run(pts, [&](int s, int e) {
            double sum = 0;
            for (int k = s; k <= e; ++k) sum += pts[static_cast<std::size_t>(k)].amp;
            float mean = static_cast<float>(sum / (e - s + 1));
            for (int k = s; k <= e; ++k) {
                auto& b = pts[static_cast<std::size_t>(k)];
                if (!is_sel(b)) continue;
                float a = (b.amp - mean) * gain + mean;
                if (std::isfinite(a)) b.amp = a;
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
        con.line("Time-stretch must be > 0.1");
        return;
    }
    if (!finite_or_report(stretch, "scale") || !finite_or_report(exponent, "scale") ||
        !finite_or_report(compand, "scale"))
        return;
    if (stretch != 1 && stretch != -1) {
        if (stretch < 0) con.wip();
        else stretch_time(stretch);
    }
    if (exponent != 1) scale_frequency_deviation(exponent);
    if (compand != 1) compand_levels(compand);
}

void mirror3d(float frequency) {
    if (!finite_or_report(frequency, "mirror frequency")) return;
    float m = clamp_mirror(frequency);
    double lo = minfreq, hi = maxfreq;
    for (auto& pts : parray)
        for (auto& b : pts) {
            if (!is_sel(b)) continue;
            double f = b.freq;
            double g = f < m ? hi - (f - lo) * (hi - m) / (m - lo) : (hi - f) * (m - lo) / (hi - m) + lo;
            auto v = static_cast<float>(g);
            if (std::isfinite(v)) b.freq = v;
        }
    con.printf("Mirroring frequencies @%f\n", m);
}

void mirror_pitch(float frequency) {
    if (!finite_or_report(frequency, "mirror frequency")) return;
    float m = clamp_mirror(frequency);
    for (auto& pts : parray)
        for (auto& b : pts) {
            if (!is_sel(b)) continue;
            float q = b.freq / m;
            auto v = static_cast<float>(m / static_cast<double>(q));
            if (std::isfinite(v)) b.freq = v;
        }
    con.printf("Mirroring pitch intervals @%f\n", m);
}

void retro() {
    con.printf("partials = %d\n", partials);
    for (int i = 0; i < partials; ++i) {
        Points& pts = parray[static_cast<std::size_t>(i)];
        for_each_selected_run(pts, [&](int s, int e) { exchange_run(pts, i, s, e, false); });
    }
}

void reverse() {
    con.printf("partials = %d\n", partials);
    for (const auto& pts : parray)
        if (holds_selection(pts) && !std::all_of(pts.begin(), pts.end(), is_sel)) {
            con.line("Reverse can work only on selections");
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
        Points& pts = parray[static_cast<std::size_t>(i)];
        if (!holds_selection(pts)) continue;
        for_each_selected_run(pts, [&](int s, int e) { exchange_run(pts, i, s, e, true); });
        for (auto& b : pts) b.time = 2 * tau - b.time;
    }
}
