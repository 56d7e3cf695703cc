// Merge of two overlapping selected partials into one.
#include "edit/merge.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/console.h"
#include "core/settings.h"
#include "core/table.h"
#include "edit/refresh.h"
#include "edit/structural.h"

namespace {

using Points = std::vector<Breakpoint>;

bool holds_selection(const Points& pts) {
    return std::any_of(pts.begin(), pts.end(), [](const Breakpoint& b) { return b.selected == 1; });
}

// Sum of the gaps between consecutive breakpoints, in single precision.
float gap_sum(const Points& pts) {
    float s = 0;
    for (std::size_t j = 1; j < pts.size(); ++j) s += pts[j].time - pts[j - 1].time;
    return s;
}

// First breakpoint from index `from` lying strictly within `tol` of time t; `none` when there is none.
int match(const Points& pts, int from, float t, double tol, int none) {
    for (int j = from; j < static_cast<int>(pts.size()); ++j)
        if (std::fabs(static_cast<double>(pts[static_cast<std::size_t>(j)].time) - t) < tol) return j;
    return none;
}

// One merged breakpoint from a matched pair: mean time, the amplitude of the phasor sum, and F0 corrected by the
// sum's phase over the time. At time 0 the correction is undefined, and close to 0 it can reach F0 itself and
// give 0 Hz or less, which no partial can hold (the frequency range and log axis would break): in both cases
// the breakpoint keeps F0.
Breakpoint merge_pair(const Breakpoint& p, const Breakpoint& q, float f0) {
    Breakpoint r;
    r.time = (p.time + q.time) * 0.5f;
    float a1 = db2amp(p.amp), a2 = db2amp(q.amp);
    float x = static_cast<float>(a1 * std::cos(static_cast<double>(p.phase))) +
              static_cast<float>(a2 * std::cos(static_cast<double>(q.phase)));
    float y = static_cast<float>(a1 * std::sin(static_cast<double>(p.phase))) +
              static_cast<float>(a2 * std::sin(static_cast<double>(q.phase)));
    r.amp = static_cast<float>(amp2db(std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y)));
    float angle = static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
    r.freq = f0;
    if (r.time != 0) {
        float f = f0 - angle / r.time;
        if (std::isfinite(f) && f > 0) r.freq = f;
    }
    return r;
}

bool in_time_order(const Points& pts) {
    for (std::size_t j = 1; j < pts.size(); ++j)
        if (pts[j].time < pts[j - 1].time) return false;
    return true;
}

}  // namespace

void merge3d() {
    con.line("MERGE");
    int one = -1, two = -1;
    for (int i = partials - 1; i >= 0; --i) {
        const Points& pts = parray[static_cast<std::size_t>(i)];
        if (pts.empty() || !holds_selection(pts)) continue;
        if (one < 0) {
            one = i;
        } else if (two < 0) {
            two = i;
        } else {
            con.refuse(format("Invalid selection: %s, not three or more", kMergeNeeds));
            return;
        }
    }
    if (two < 0) {
        con.refuse(format("Insufficient selection: %s", kMergeNeeds));
        return;
    }
    con.printf("One: %d\tTwo: %d\n", one, two);
    const Points& P1 = parray[static_cast<std::size_t>(one)];
    const Points& P2 = parray[static_cast<std::size_t>(two)];
    int n1 = static_cast<int>(P1.size()), n2 = static_cast<int>(P2.size());
    float s1 = P1.front().time, e1 = P1.back().time, s2 = P2.front().time, e2 = P2.back().time;
    con.printf("%d: %f\t%f\n", one, s1, e1);
    con.printf("%d: %f\t%f\n", two, s2, e2);
    float cstart = std::max(s1, s2), cend = std::min(e1, e2);
    con.printf("Common: %f\t%f\n", cstart, cend);
    float step = (gap_sum(P1) + gap_sum(P2)) / static_cast<float>((n1 >= 2 ? n1 : 1) + (n2 >= 2 ? n2 : 1));
    con.printf("Mean time = %f\n", step);
    double tol = static_cast<double>(step) * 0.5;
    int a1 = match(P1, 0, cstart, tol, 0), b1 = match(P1, a1, cend, tol, 0);
    int a2 = match(P2, 0, cstart, tol, 0), b2 = match(P2, a2, cend, tol, 0);
    int m1 = b1 - a1 + 1, m2 = b2 - a2 + 1;
    con.printf("npone = %d;\tnptwo = %d\n", m1, m2);
    // An end matched before the start leaves no run to merge.
    if (m1 != m2 || m1 < 1) {
        con.refuse("Can't resolve merge: the breakpoints of the two partials do not pair up one to one where they "
                   "overlap");
        return;
    }
    int m = m1;
    float f0 = a1 != 0 ? P1.front().freq : P2.front().freq;
    Points run;
    for (int k = 0; k < m; ++k) {
        run.push_back(merge_pair(P1[static_cast<std::size_t>(a1 + k)], P2[static_cast<std::size_t>(a2 + k)], f0));
        if (dbp) con.printf("%f\t%f\t%f\n", run.back().time, run.back().freq, run.back().amp);
    }
    // The survivor: its own breakpoints with the run over the matched ones, then the other's remainder.
    auto overlay = [&](const Points& keep, int at, const Points& other) {
        Points out = keep;
        std::size_t total = keep.size() + other.size() - static_cast<std::size_t>(m);
        out.resize(total);
        std::copy(run.begin(), run.end(), out.begin() + at);
        std::copy(other.begin() + m, other.end(), out.begin() + static_cast<std::ptrdiff_t>(keep.size()));
        return out;
    };
    int keep, drop;
    Points merged;
    if (m < n1 && m == n2) {
        keep = one, drop = two;
        merged = P1;
        std::copy(run.begin(), run.end(), merged.begin() + a1);
    } else if (m < n2 && m == n1) {
        keep = two, drop = one;
        merged = P2;
        std::copy(run.begin(), run.end(), merged.begin() + a2);
    } else if (s2 > s1) {
        keep = one, drop = two;
        merged = overlay(P1, a1, P2);
    } else if (s1 > s2) {
        keep = two, drop = one;
        merged = overlay(P2, a2, P1);
    } else {
        return;  // same start, neither inside the other: nothing to place
    }
    // Breakpoints the end match left between the run and the remainder can fall out of order; such a
    // result would be a broken partial, so it is refused rather than reordered.
    if (!in_time_order(merged)) {
        con.refuse("Can't resolve merge: the merged partial's breakpoints would not be in time order");
        return;
    }
    // The survivor keeps its records; it holds breakpoints of both, so it is selected when either partial was.
    replace_partial(keep, std::move(merged));
    if (peval[static_cast<std::size_t>(drop)].selected == 1) peval[static_cast<std::size_t>(keep)].selected = 1;
    take_out_partial(drop, false);
    merge_refresh();
}
