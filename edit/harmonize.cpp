// Harmonize, warp, envelope follow and stray against the source partial of the two picks.
#include "edit/harmonize.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/console.h"
#include "core/selection_state.h"
#include "core/settings.h"
#include "core/table.h"
#include "edit/direct.h"

namespace {

using Points = std::vector<Breakpoint>;

Points& points_of(int p) { return parray[static_cast<std::size_t>(p)]; }

bool holds_selection(const Points& pts) {
    return std::any_of(pts.begin(), pts.end(), [](const Breakpoint& b) { return b.selected == 1; });
}

// The first run of consecutive selected breakpoints of a partial; empty (first > last) when none is selected.
struct Run {
    int first = 0, last = -1;
};

Run first_selected_run(const Points& pts) {
    Run r;
    const int n = static_cast<int>(pts.size());
    int j = 0;
    while (j < n && pts[static_cast<std::size_t>(j)].selected != 1) ++j;
    if (j == n) return r;
    r.first = r.last = j;
    while (r.last + 1 < n && pts[static_cast<std::size_t>(r.last + 1)].selected == 1) ++r.last;
    return r;
}

// The checks the two gestures share, in their order; the source partial, or -1 after a refusal.
int source_or_report(const char* who) {
    if (!editing_mode()) {
        if (dwbg) con.line("!(bps&&flat)");
        return -1;
    }
    if (foundSubscriptions[4] < 2) {
        con.refuse(format("%s: Select both breakpoints from the source partial", who));
        return -1;
    }
    const int source = foundSubscriptions[0];
    if (foundSubscriptions[2] != source) return -1;
    if (!sweepSelect) {
        con.refuse(format("%s: No target selected", who));
        return -1;
    }
    if (source < 0 || source >= partials) return -1;
    if (holds_selection(points_of(source))) {
        con.refuse("illegitimate selection: the source partial may hold no selected breakpoints");
        return -1;
    }
    return source;
}

bool is_target(int p, int source) {
    return p != source && p < static_cast<int>(peval.size()) && peval[static_cast<std::size_t>(p)].selected == 1;
}

// Mean source frequency over a target run's time: from the first source breakpoint at or after the run's start,
// while the source is earlier than the run's end less 0.4 mean steps. Nothing when no source breakpoint is there.
bool source_mean(const Points& src, float from, float to, double& mean) {
    double sum = 0;
    int count = 0;
    for (const Breakpoint& b : src) {
        if (b.time < from) continue;
        if (!(b.time < to - 0.4f * meant)) break;
        sum += b.freq;
        ++count;
    }
    if (count == 0) return false;
    mean = sum / count;
    return true;
}

void harmonize_target(int p, int source, float factor) {
    Points& pts = points_of(p);
    const Run run = first_selected_run(pts);
    if (run.first > run.last) return;
    note_partial_write(p);
    PartialEval& ev = peval[static_cast<std::size_t>(p)];
    if (ev.reffreq <= 0.0001f) {
        double sum = 0;
        for (int k = run.first; k <= run.last; ++k) sum += pts[static_cast<std::size_t>(k)].freq;
        ev.reffreq = static_cast<float>(sum / (run.last - run.first + 1));
    }
    double fs = 0;
    if (!source_mean(points_of(source), pts[static_cast<std::size_t>(run.first)].time,
                     pts[static_cast<std::size_t>(run.last)].time, fs) ||
        !(fs > 0))
        return;
    ev.ratio = static_cast<float>(ev.reffreq / fs);
    for (int k = run.first; k <= run.last; ++k) {
        Breakpoint& b = pts[static_cast<std::size_t>(k)];
        const float ideal = ev.ratio * linear_interpol(k, p, source);
        const float f = ideal + (b.freq - ideal) * factor;
        // A growing deviation may not take a frequency to 0 Hz or below, where no pitch exists.
        b.freq = std::clamp(f, kMinDragFreq, kMaxDragFreq);
        maxfreq = std::max(maxfreq, b.freq);
        minfreq = std::min(minfreq, b.freq);
    }
}

void follow_target(int p, int source, float a) {
    Points& pts = points_of(p);
    const Run run = first_selected_run(pts);
    if (run.first > run.last) return;
    const float a0 = db2amp(pts[static_cast<std::size_t>(run.first)].amp);
    const float s0 = linear_interpol_al(run.first, p, source);
    if (!(a0 > 0) || !(s0 > 0)) return;
    note_partial_write(p);
    for (int k = run.first + 1; k <= run.last; ++k) {
        Breakpoint& b = pts[static_cast<std::size_t>(k)];
        const float ak = db2amp(b.amp), sk = linear_interpol_al(k, p, source);
        const float v = std::max(((1 - a) * (ak / a0) + a * (sk / s0)) * a0, 0.0f);
        b.amp = static_cast<float>(amp2db(v));
    }
}

}  // namespace

void partialsHarmonize(int direction) {
    const int source = source_or_report("Harmonize");
    if (source < 0) return;
    const float factor = direction == 1 ? kWarpFactor : direction == -1 ? kHarmonizeFactor : 1.0f;
    for (int p = 0; p < partials; ++p)
        if (is_target(p, source)) harmonize_target(p, source, factor);
    recompute_all_pitch();
    recompute_all_phase();
    refresh_logfreq();
}

void partialsFollow2(int direction) {
    const int source = source_or_report("Follower");
    if (source < 0) return;
    const float a = direction > 0 ? -kFollowBlend : kFollowBlend;
    for (int p = 0; p < partials; ++p)
        if (is_target(p, source)) follow_target(p, source, a);
    compute_amp_range();
}
