// The axes of the scene: frequency and time labels, the amplitude, frequency and time axes with their ticks.
#include <climits>
#include <cmath>
#include <cstdio>

#include "core/settings.h"
#include "core/table.h"
#include "view/scene.h"

namespace {

constexpr float kLabelR = 0.6f, kLabelG = 0.1f, kLabelB = 0.2f;
constexpr float kLineR = 0.4f, kLineG = 0.32f, kLineB = 0.23f;

float time_span() {
    float len = sndlen - sndstart;
    return len > 0 ? len : 1.0f;
}

void line(DrawList& out, float x0, float y0, float z0, float x1, float y1, float z1) {
    out.vertex(x0, y0, z0, kLineR, kLineG, kLineB);
    out.vertex(x1, y1, z1, kLineR, kLineG, kLineB);
}

// A tick or label loop visits the whole multiples of a unit (a second, a kHz, 5 dB) up to `count` of them: each
// one while there are at most `cap`, far more than any real analysis needs; beyond that every step-th, with step
// the smallest 1, 2 or 5 times a power of ten that leaves at most `cap`, so that a frame's work stays bounded
// whatever the range. 0 (visit none) when the count is not finite.
double axis_step(double count, double cap) {
    if (!std::isfinite(count)) return 0;
    for (double decade = 1;; decade *= 10)
        for (double m : {1.0, 2.0, 5.0})
            if (count / (m * decade) <= cap) return m * decade;
}

// A whole number as "%2d" labels it; one beyond the int range (only on a strided axis) the same way.
std::string whole_label(double v) {
    return v <= INT_MAX ? short_label("%2d", static_cast<int>(v)) : short_label("%2.0f", v);
}

// First tenth of the lowest kHz on the logarithmic axis: the first i with i * 100 >= minfreq.
int first_tenth(double k) {
    if (!logpos || k > 0) return 1;
    int i = 1;
    while (i <= 9 && i * 100.0 < minfreq) ++i;
    return i;
}

// Height of a frequency (kHz) on the axis. The labels' logarithmic heights use 1.01 * ln 2 and so sit one
// per cent lower than the ticks, which use ln 2.
double freq_height(double khz, bool for_label) {
    if (!logpos) return khz * 1000.0 / maxfreq;
    double range = std::log2(static_cast<double>(maxfreq) / minfreq);
    return std::log(khz * 1000.0 / minfreq) / (range * (for_label ? 0.7000786518 : kLn2));
}

void build_freq_labels(DrawList& out, const AxisScale& s) {
    const float x = -0.05f / s.hz;
    out.begin(Prim::text, Item::freq_labels);
    if (!logpos) out.label(x, -0.01f / s.vr, 0, kLabelR, kLabelG, kLabelB, short_label("%2d", 0));
    // Each visited k writes the label k + 1 above its tenths; strided, the labels name the multiples of the step.
    const double kmax = std::trunc(maxfreq * 0.00099), step = axis_step(kmax + 1, kMaxAxisLabels);
    for (double k = step - 1; step > 0 && k <= kmax; k += step) {
        bool placed = false;
        double last = 0;
        for (int i = first_tenth(k); i <= 9; ++i) {
            double y = freq_height(k + 0.1 * i, true);
            if (y > 1) {
                out.end();
                return;
            }
            if (logpos && !(y >= 0)) continue;  // below the lowest frequency
            if (maxfreq < 1000)
                out.label(x, static_cast<float>(y), 0, kLabelR, kLabelG, kLabelB, short_label("%3.1f", 0.1 * i));
            last = y;
            placed = true;
        }
        if (placed) out.label(x, static_cast<float>(last + 0.01), 0, kLabelR, kLabelG, kLabelB, whole_label(k + 1));
    }
    out.end();
}

void build_time_labels(DrawList& out, const AxisScale& s) {
    const double len = time_span();
    const float y = -0.06f / s.vz, dx = 0.015f / s.hz;
    out.begin(Prim::text, Item::time_labels);
    if (len < 1)
        for (int j = 1; j / 10.0 / len <= 1; ++j)
            out.label(static_cast<float>(j / 10.0 / len) - dx, y, 0, kLabelR, kLabelG, kLabelB,
                      short_label("%3.1f", j / 10.0));
    const int every = s.ts < 0.035f ? 5 : s.ts < 0.07f ? 2 : 1;
    const double step = every * axis_step(len / every, kMaxAxisLabels);
    for (double sec = step; step > 0 && sec / len <= 1; sec += step)
        out.label(static_cast<float>(sec / len) - dx, y, 0, kLabelR, kLabelG, kLabelB, whole_label(sec));
    out.end();
}

void build_amp_axis(DrawList& out) {
    if (flat) return;
    float depth = (minamp - maxamp) / 300.0f;
    out.begin(Prim::lines, Item::amp_axis);
    line(out, 0, 0, 0, 0, 0, depth);
    const double n = std::fabs(std::trunc((minamp - maxamp) / 5.0f));  // one tick per 5 dB
    if (n > 0) {
        const float step = depth / static_cast<float>(n);
        const double every = axis_step(n, kMaxAxisTicks);
        for (double k = every; every > 0 && k <= n; k += every) {
            const float z = static_cast<float>(k) * step;
            line(out, 0, -0.003f, z, 0, 0, z);
        }
    }
    out.end();
}

void build_freq_axis(DrawList& out) {
    out.begin(Prim::lines, Item::freq_axis);
    line(out, 0, 0, 0, 0, 1, 0);
    // Ten ticks per kHz; past the cap only the whole kHz, strided if need be.
    const double kmax = std::trunc(maxfreq * 0.001), step = axis_step(kmax + 1, kMaxAxisTicks);
    const bool tenths = 10 * (kmax + 1) <= kMaxAxisTicks;
    for (double k = 0; step > 0 && k <= kmax; k += step) {
        if (!logpos || k > 0) {
            double y = freq_height(k, false);
            if (y >= 0 && y <= 1) line(out, -0.008f, static_cast<float>(y), 0, 0, static_cast<float>(y), 0);
        }
        if (!tenths) continue;
        for (int i = first_tenth(k); i <= 9; ++i) {
            double y = freq_height(k + 0.1 * i, false);
            if (y > 1) break;
            if (!(y >= 0)) continue;
            line(out, -0.0035f, static_cast<float>(y), 0, 0, static_cast<float>(y), 0);
        }
    }
    out.end();
}

void build_time_axis(DrawList& out, const AxisScale& s) {
    const double len = time_span();
    const float denom = zoom * std::sqrt(s.hr * s.vr);
    out.begin(Prim::lines, Item::time_axis);
    line(out, 0, 0, 0, 1, 0, 0);
    const double step = axis_step(len, kMaxAxisTicks);
    for (double sec = step; step > 0 && sec / len <= 1; sec += step) {
        float x = static_cast<float>(sec / len);
        line(out, x, -0.015f / denom, 0, x, 0, 0);
    }
    // Tenths need a large time scale, which only a short range has; the cap holds for them too.
    if (s.ts > 0.04f && 10 * len <= kMaxAxisTicks)
        for (int j = 1; j / 10.0 / len <= 1; ++j) {
            if (j % 10 == 0) continue;
            float x = static_cast<float>(j / 10.0 / len);
            line(out, x, -0.006f / denom, 0, x, 0, 0);
        }
    out.end();
}

}  // namespace

AxisScale axis_scale(const Camera& cam) {
    AxisScale s{};
    s.hr = cam.width / 450.0f;
    s.vr = cam.height / 450.0f;
    s.hz = zoom > 1 ? s.hr * zoom : s.hr;
    s.vz = zoom > 1 ? s.vr * zoom : s.vr;
    s.ts = s.hr * zoom / time_span();
    return s;
}

// The program's label buffer holds 5 characters: what does not fit in 4 plus the end mark is cut.
std::string short_label(const char* fmt, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, value);
    return std::string(buf).substr(0, 4);
}

std::string short_label(const char* fmt, int value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, value);
    return std::string(buf).substr(0, 4);
}

// Labels first, then the lines, as one frame always draws them.
void build_axes(DrawList& out, const Camera& cam) {
    thewidth = cam.width;
    theheight = cam.height;
    AxisScale s = axis_scale(cam);
    build_freq_labels(out, s);
    build_time_labels(out, s);
    build_amp_axis(out);
    build_freq_axis(out);
    build_time_axis(out, s);
}
