// Direct manipulation: frequency nudges of the picked breakpoint and the middle-button drags.
#include "edit/direct.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/bounds.h"
#include "core/console.h"
#include "core/selection_state.h"
#include "core/settings.h"
#include "core/table.h"
#include "view/view_state.h"
#include "view/window_to_plot.h"

namespace {

using Points = std::vector<Breakpoint>;

bool names_breakpoint(int p, int b) {
    return p >= 0 && p < partials && b >= 0 && b < static_cast<int>(parray[static_cast<std::size_t>(p)].size());
}

Points& points_of(int p) { return parray[static_cast<std::size_t>(p)]; }

// One drag step in table units. Times follow the pointer a little slower than it moves (by 1/1.011) and scale
// with the end of the range rather than its length; frequencies follow it on the linear scale.
struct Step {
    float dt;       // time to subtract (s)
    float df;       // frequency to subtract (Hz), linear axis
    float dlog;     // normalised log-frequency to add, logarithmic axis
};

Step step_of(float x_now, float x_prev, float y_now, float y_prev) {
    float t_now = (x_now * sndlen + sndstart) / 1.011f;
    float t_prev = (x_prev * sndlen + sndstart) / 1.011f;
    return Step{t_prev - t_now, y_prev * maxfreq - y_now * maxfreq, y_now - y_prev};
}

// The log-frequency move is made only where the axis has a range; otherwise the pointer moves the frequency on
// the linear scale.
bool log_axis_usable() { return logpos && minfreq > 0 && logmaxfreq > 0 && std::isfinite(logmaxfreq); }

// The frequency at normalised log-frequency l of the current range.
float freq_at_logfreq(float l) { return static_cast<float>(minfreq * std::exp2(static_cast<double>(l) * logmaxfreq)); }

// Moves one picked breakpoint; false when its time move was refused, which ends the step.
bool move_pick(int p, int b, const Step& s) {
    note_partial_write(p);
    Points& pts = points_of(p);
    Breakpoint& bp = pts[static_cast<std::size_t>(b)];
    const int n = static_cast<int>(pts.size());
    const float lo = b > 0 ? pts[static_cast<std::size_t>(b - 1)].time + kNeighbourGap : sndstart;
    const float hi = b < n - 1 ? pts[static_cast<std::size_t>(b + 1)].time - kNeighbourGap : sndlen;
    if (Y) {
        if (log_axis_usable()) {
            // Written back from the moved log-frequency; a move to 1 Hz or below is not made.
            float f = freq_at_logfreq(bp.logfreq + s.dlog);
            if (f > kMinDragFreq) bp.freq = std::min(f, kMaxDragFreq);
        } else {
            bp.freq = std::clamp(bp.freq - s.df, kMinDragFreq, kMaxDragFreq);
        }
    }
    if (X && s.dt != 0) {
        float t = bp.time - s.dt;
        if (t < lo || t > hi || !within_file_bounds(t)) return false;
        bp.time = t;
    }
    return true;
}

// Calls f(first, last) for each run of consecutive selected breakpoints of pts.
template <class F>
void for_each_selected_run(const Points& pts, F&& f) {
    const int n = static_cast<int>(pts.size());
    for (int a = 0; a < n; ++a) {
        if (pts[static_cast<std::size_t>(a)].selected != 1) continue;
        int b = a;
        while (b + 1 < n && pts[static_cast<std::size_t>(b + 1)].selected == 1) ++b;
        f(a, b);
        a = b;
    }
}

// Where a group step ended: the breakpoint whose frequency move was refused (none: partial == partials).
struct StopAt {
    int partial;
    int point;
};

// The runs the time move reaches: every run before the stop, none from the run holding the stop onwards.
template <class F>
void for_each_moved_run(const StopAt& stop, F&& f) {
    for (int p = 0; p < partials && p <= stop.partial; ++p)
        for_each_selected_run(points_of(p), [&](int a, int b) {
            if (p < stop.partial || b < stop.point) f(p, a, b);
        });
}

// A run moves rigidly, so times keep ascending when its ends stay clear of the unselected neighbours.
bool runs_can_shift(const StopAt& stop, float dt) {
    bool ok = true;
    for_each_moved_run(stop, [&](int p, int a, int b) {
        const Points& pts = points_of(p);
        // Times ascend, so the run's ends are its extremes; neither may leave the table's bounds.
        if (!within_file_bounds(pts[static_cast<std::size_t>(a)].time - dt) ||
            !within_file_bounds(pts[static_cast<std::size_t>(b)].time - dt))
            ok = false;
        if (a > 0 && !(pts[static_cast<std::size_t>(a)].time - dt > pts[static_cast<std::size_t>(a - 1)].time))
            ok = false;
        if (b + 1 < static_cast<int>(pts.size()) &&
            !(pts[static_cast<std::size_t>(b)].time - dt < pts[static_cast<std::size_t>(b + 1)].time))
            ok = false;
    });
    return ok;
}

// The frequency moves of a group step, in partial and breakpoint order; returns where they stopped.
StopAt move_selected_freqs(const Step& s) {
    const bool log_axis = log_axis_usable();
    for (int p = 0; p < partials; ++p) {
        Points& pts = points_of(p);
        bool noted = false;
        for (int j = 0; j < static_cast<int>(pts.size()); ++j) {
            Breakpoint& bp = pts[static_cast<std::size_t>(j)];
            if (bp.selected != 1) continue;
            float f = log_axis ? freq_at_logfreq(bp.logfreq + s.dlog) : bp.freq - s.df;
            const float lowest = log_axis ? kMinDragFreq : 0.0f;
            if (!(f > lowest && f < kMaxDragFreq)) return StopAt{p, j};
            if (!noted) note_partial_write(p), noted = true;
            bp.freq = f;
        }
    }
    return StopAt{partials, 0};
}

void nudge(bool up) {
    if (!directSelect || foundSubscriptions[4] != 1) return;
    const int p = foundSubscriptions[0], b = foundSubscriptions[1];
    if (!names_breakpoint(p, b)) return;
    Points& pts = points_of(p);
    Breakpoint& bp = pts[static_cast<std::size_t>(b)];
    const float before = bp.freq;
    const float nudged = up ? bp.freq * kNudgeFactor : bp.freq / kNudgeFactor;
    if (!within_file_bounds(nudged)) return;
    note_partial_write(p);
    bp.freq = nudged;
    if (bp.freq > maxfreq) maxfreq = bp.freq;
    double sum = 0;
    float lowest = pts.front().freq;
    for (const Breakpoint& q : pts) {
        sum += q.freq;
        lowest = std::min(lowest, q.freq);
        maxfreq = std::max(maxfreq, q.freq);
    }
    if (before <= minfreq) minfreq = lowest;
    minfreq = std::min(minfreq, lowest);
    if (p < static_cast<int>(peval.size()))
        peval[static_cast<std::size_t>(p)].meanfreq = static_cast<float>(sum / static_cast<double>(pts.size()));
    logmaxfreq = static_cast<float>(std::log2(maxfreq / minfreq));
    fspan = maxfreq / minfreq;
    refresh_logfreq();
}

}  // namespace

void upfreq() { nudge(true); }

void downfreq() { nudge(false); }

void move_picked_breakpoints(float x_now, float x_prev, float y_now, float y_prev) {
    if (!editing_mode()) return;
    const Step s = step_of(x_now, x_prev, y_now, y_prev);
    int* r = foundSubscriptions;
    const int count = r[4];
    if (count == 2 && names_breakpoint(r[0], r[1]) && names_breakpoint(r[2], r[3]) &&
        points_of(r[0])[static_cast<std::size_t>(r[1])].time > points_of(r[2])[static_cast<std::size_t>(r[3])].time) {
        std::swap(r[0], r[2]);
        std::swap(r[1], r[3]);
    }
    bool going = true;
    if (count == 2 && names_breakpoint(r[2], r[3])) going = move_pick(r[2], r[3], s);
    if (going && (count == 1 || count == 2) && names_breakpoint(r[0], r[1])) move_pick(r[0], r[1], s);
    if (logpos) recompute_times();
    recompute_all_pitch();
    recompute_all_phase();
    refresh_logfreq();
    if (dwbg) con.printf("df = %f\n", s.df);
}

void move_selected_breakpoints(float x_now, float x_prev, float y_now, float y_prev) {
    if (!editing_mode()) return;
    const Step s = step_of(x_now, x_prev, y_now, y_prev);
    StopAt stop{partials, 0};
    if (Y) stop = move_selected_freqs(s);
    if (X && s.dt != 0 && runs_can_shift(stop, s.dt))
        for_each_moved_run(stop, [&](int p, int a, int b) {
            note_partial_write(p);
            Points& pts = points_of(p);
            for (int j = a; j <= b; ++j) pts[static_cast<std::size_t>(j)].time -= s.dt;
        });
    recompute_times();
    recompute_all_pitch();
    recompute_all_phase();
    averages(partials);
    refresh_logfreq();
    if (dwbg) con.printf("df = %f\n", s.df);
}

namespace {

// The shared frame of the two drags: the pointer is the release point for the conversion and the press point
// for the next event.
template <class Move>
bool drag_step(int x, int y, Move move) {
    if (!editing_mode()) return false;
    square[2] = x;
    square[3] = y;
    transformInput();
    move(tfsquare[0], tfsquare[1], tfsquare[2], tfsquare[3]);
    square[0] = x;
    square[1] = y;
    return true;
}

}  // namespace

bool breakpointsTranslate(int x, int y) { return drag_step(x, y, move_picked_breakpoints); }

bool partialsTranslate(int x, int y) { return drag_step(x, y, move_selected_breakpoints); }

bool partialsScale(int, int) {
    if (editing_mode() && !logpos) con.print("*");
    return false;
}
