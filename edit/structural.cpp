// Remove, split, join and extend: the edits that change the shape of the partial table.
#include "edit/structural.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/console.h"
#include "core/settings.h"
#include "core/table.h"
#include "edit/refresh.h"
#include "core/selection_state.h"

namespace {

using Points = std::vector<Breakpoint>;

bool valid_partial(int p) { return p >= 0 && p < partials; }

bool valid_point(int p, int k) { return valid_partial(p) && k >= 0 && k < npoints[static_cast<std::size_t>(p)]; }

Points& points_of(int p) { return parray[static_cast<std::size_t>(p)]; }

bool holds_selection(const Points& pts) {
    return std::any_of(pts.begin(), pts.end(), [](const Breakpoint& b) { return b.selected == 1; });
}

// Breakpoint k+1 takes over breakpoint k sharing its time: mean amplitude and the harmonic mean of the two
// frequencies, 2 / (1/f_k + 1/f_k+1), so that two equal frequencies stay that frequency. Unless both
// frequencies are above 0 Hz the successor keeps its own.
void absorb(const Breakpoint& gone, Breakpoint& next) {
    next.amp = (gone.amp + next.amp) / 2;
    if (!(gone.freq > 0 && next.freq > 0)) return;
    float sum = static_cast<float>(1.0 / gone.freq + 1.0 / next.freq);
    float f = 2.0f / sum;
    if (std::isfinite(f)) next.freq = f;
}

void remove_point(int p, int k) {
    note_partial_write(p);
    Points& pts = points_of(p);
    int n = static_cast<int>(pts.size());
    if (k == n - 1) {
        pts.pop_back();
    } else {
        auto& at = pts[static_cast<std::size_t>(k)];
        auto& next = pts[static_cast<std::size_t>(k + 1)];
        if (at.time == next.time) absorb(at, next);
        else if (verbose) con.printf("thepoint = %d\n", k);
        pts.erase(pts.begin() + k);
        continue_phases(pts);
    }
    npoints[static_cast<std::size_t>(p)] = static_cast<std::int32_t>(pts.size());
    // A pick on the removed breakpoint goes with it; picks on later breakpoints keep naming theirs.
    repoint_picks([p, k](std::int32_t& q, std::int32_t& b) {
        if (q != p) return;
        if (b == k) q = -1;
        else if (b > k) --b;
    });
}

// The verbose lines of taking partial p out of a table of `count` partials: one per partial that moves down.
void report_compaction(int p, int count) {
    if (verbose)
        for (int q = p; q + 1 < count; ++q) con.printf("Compacting partial # %4d\n", q);
}

// Takes partial p out to put it back, edited, at the end: the verbose lines are those of taking it out.
void move_to_end(int p) {
    report_compaction(p, partials);
    move_partial_to_end(p);
}

// The removal passes as the program has always run them, replayed over indices alone: each pass scans from the
// top and takes out every selected partial it meets, skipping the one just below each; passes repeat while a
// selected partial is left, and the table keeps at least one partial. Prints the verbose lines of each removal
// and returns which of the partials leave (selected[i] marks the partials holding a selection; d counts them).
std::vector<char> replay_removal_passes(const std::vector<char>& selected, int d) {
    std::vector<int> left(selected.size());
    for (std::size_t i = 0; i < left.size(); ++i) left[i] = static_cast<int>(i);
    for (bool progress = true; progress && (left.size() >= 2 ? d > 0 : d > 1);) {
        progress = false;
        int count = static_cast<int>(left.size());
        std::vector<char> out(left.size(), 0);
        // Removals run downwards, so a partial's index when it leaves is its place at the start of the pass.
        for (int i = count - 1; i >= 0 && count > 1;) {
            if (!selected[static_cast<std::size_t>(left[static_cast<std::size_t>(i)])]) {
                --i;
                continue;
            }
            if (verbose) con.printf("partial# %d\n", i);
            report_compaction(i, count);
            out[static_cast<std::size_t>(i)] = 1;
            --count;
            progress = true;
            --d;
            i -= 2;
        }
        std::size_t w = 0;
        for (std::size_t r = 0; r < left.size(); ++r)
            if (!out[r]) left[w++] = left[r];
        left.resize(w);
    }
    std::vector<char> gone(selected.size(), 1);
    for (int i : left) gone[static_cast<std::size_t>(i)] = 0;
    return gone;
}

void remove_multiple() {
    con.print("Removing multiple selections: ");
    std::vector<char> sel(static_cast<std::size_t>(partials));
    int d = 0;
    for (int i = 0; i < partials; ++i)
        if (holds_selection(points_of(i))) sel[static_cast<std::size_t>(i)] = 1, ++d;
    con.printf("\nnumber of selections = %d\n", d);
    // With an unselected partial in the table the passes end exactly when every selected partial is gone, so
    // the result is known at once; only when every partial is selected (one survives) or verbose output names
    // each step are the passes replayed. Then one compaction moves every partial, so the removal stays linear
    // in the table however many partials leave.
    std::vector<char> gone = d == partials || verbose ? replay_removal_passes(sel, d) : sel;
    int lowest = static_cast<int>(std::find(gone.begin(), gone.end(), 1) - gone.begin());
    int removed = static_cast<int>(std::count(gone.begin(), gone.end(), 1));
    erase_partials(gone);
    // Every partial that moved has its phases renewed, as each move of the passes did.
    for (int q = lowest; q < partials; ++q) renew_phases(q);
    if (dbp) con.printf("\nd = %d\n", d - removed);
}

}  // namespace

void take_out_partial(int p, bool renew) {
    if (!valid_partial(p)) return;
    report_compaction(p, partials);
    erase_partial(p);
    if (renew)
        for (int q = p; q < partials; ++q) renew_phases(q);
}

void remove3d(int partial, int point, int multiple) {
    if (multiple) {
        remove_multiple();
        structural_refresh();
        return;
    }
    if (!valid_point(partial, point)) {
        con.refuse(kRemoveRefusal);
        return;
    }
    int n = npoints[static_cast<std::size_t>(partial)];
    bool whole = n <= 3 && point == n - 1;
    if (whole && partials == 1) {
        con.refuse("The only partial of the table cannot be removed");
        return;
    }
    if (whole) {
        take_out_partial(partial, true);
        recompute_times();
    } else {
        remove_point(partial, point);
    }
    structural_refresh();
}

bool split_pair_ok(int p1, int b1, int p2, int b2, int count) {
    return count == 2 && p1 == p2 && valid_point(p1, b1) && valid_point(p2, b2) && std::abs(b1 - b2) == 1;
}

void split3d(int p1, int b1, int p2, int b2, int count) {
    if (!split_pair_ok(p1, b1, p2, b2, count)) {
        con.refuse(kSplitRefusal);
        return;
    }
    const Points& pts = points_of(p1);
    std::size_t m = static_cast<std::size_t>(std::max(b1, b2));
    Points first(pts.begin(), pts.begin() + static_cast<std::ptrdiff_t>(m));
    Points second(pts.begin() + static_cast<std::ptrdiff_t>(m), pts.end());
    // Fade the first piece out and the second in, so that joining them again restores the seam.
    second.front().amp -= 6;
    first.back().amp = -90;
    if (first.size() >= 2 && first[first.size() - 2].amp > -32) first[first.size() - 2].amp -= 18;
    second.front().phase = 0;
    continue_phases(second);
    // Both pieces are the partial's own material: each keeps its records, and picks follow their breakpoints.
    move_to_end(p1);
    int last = partials - 1;
    replace_partial(last, std::move(first));
    append_partial(std::move(second), records_of(last));
    std::int32_t cut = static_cast<std::int32_t>(m);
    repoint_picks([last, cut](std::int32_t& q, std::int32_t& b) {
        if (q != last || b < cut) return;
        q = last + 1;
        b -= cut;
    });
    if (dbp) con.line("Split3d");
    structural_refresh();
}

bool join_pair_ok(int p1, int b1, int p2, int b2, int count) {
    if (count < 2 || !valid_point(p1, b1) || !valid_point(p2, b2)) return false;
    auto ends_then_starts = [](int pe, int be, int ps, int bs) {
        const Points& e = points_of(pe);
        const Points& s = points_of(ps);
        return bs == 0 && be == static_cast<int>(e.size()) - 1 && s.front().time > e[static_cast<std::size_t>(be)].time;
    };
    return ends_then_starts(p1, b1, p2, b2) || ends_then_starts(p2, b2, p1, b1);
}

void join3d(int p1, int b1, int p2, int b2, int count) {
    (void)b1;
    (void)b2;
    bool ok = count >= 2 && valid_partial(p1) && valid_partial(p2) && p1 != p2;
    int early = p1, late = p2;
    if (ok && points_of(p1).front().time > points_of(p2).front().time) std::swap(early, late);
    if (!ok || points_of(late).front().time < points_of(early).back().time) {
        con.refuse(kJoinRefusal);
        return;
    }
    con.printf("Joining partials %d and %d\n", p1, p2);
    Points joined = points_of(early);
    const Points& tail = points_of(late);
    joined.insert(joined.end(), tail.begin(), tail.end());
    // Undo the fade a split leaves: raise the later start, restore the point before the seam from its neighbour,
    // and set the seam point between its neighbours.
    std::size_t e = points_of(early).size() - 1;
    joined[e + 1].amp += 6;
    if (e >= 2) joined[e - 1].amp = joined[e - 2].amp;
    joined[e].amp = e >= 1 ? (joined[e + 1].amp + joined[e - 1].amp) / 2 : joined[e + 1].amp;
    continue_phases(joined);
    // Both partials leave (the verbose lines name the moves of taking the lower-indexed out first) and the joined
    // partial takes the last slot with the earlier one's records. It is selected when either of the two was,
    // and picks on the later one follow their breakpoints into it.
    report_compaction(std::min(p1, p2), partials);
    report_compaction(std::max(p1, p2) - 1, partials - 1);
    bool either = peval[static_cast<std::size_t>(early)].selected == 1 ||
                  peval[static_cast<std::size_t>(late)].selected == 1;
    std::int32_t ne = static_cast<std::int32_t>(e) + 1;
    move_partial_to_end(early);
    move_partial_to_end(late > early ? late - 1 : late);
    int at = partials - 2;  // the earlier partial, followed by the later one
    replace_partial(at, std::move(joined));
    if (either) peval[static_cast<std::size_t>(at)].selected = 1;
    repoint_picks([at, ne](std::int32_t& q, std::int32_t& b) {
        if (q != at + 1) return;
        q = at;
        b += ne;
    });
    erase_partial(at + 1);
    structural_refresh();
}

void extend3d(int partial, int count) {
    con.line("EXTEND3d: Implementation in progress");
    if (!valid_partial(partial)) {
        con.line("Critical Error: save your work,");
        con.line("quit and relaunch the program");
        return;
    }
    const Points& pts = points_of(partial);
    int n = static_cast<int>(pts.size());
    if (n < 2) {
        con.refuse("Extend needs a partial of at least two breakpoints");
        return;
    }
    if (count < 1) {
        con.refuse("The number of new points must be at least 1");
        return;
    }
    if (count > kMaxExtendPoints) {
        con.refuse(format("At most %d new points can be added at once", kMaxExtendPoints));
        return;
    }
    int c = count;
    con.printf("Appending %d new points to partial #%d\n", c, partial);
    const Breakpoint last = pts.back();
    float dt = (last.time - pts.front().time) / static_cast<float>(n - 1);
    con.printf("%d\t%d\t%d\t%f\n", n - 1, c, n + c, dt);
    float a = pts[static_cast<std::size_t>(n - 2)].amp;
    con.printf("%d\t%f\t%f\t%f\t%f\n\n", n + c - 1, last.time, last.freq, last.logfreq, a);
    Points out = pts;
    for (auto& b : out)
        if (b.amp < -80) b.amp = a;
    float t = last.time;
    for (int i = 1; i <= c; ++i) {
        t += dt;
        Breakpoint b;
        b.time = t;
        b.freq = last.freq;
        b.logfreq = last.logfreq;
        b.amp = a;
        out.push_back(b);
    }
    out.back().amp = -120;
    if (dbp)
        for (const auto& b : out) con.printf("--temp--> %f\t%f\t%f\t%f\n", b.time, b.freq, b.amp, b.logfreq);
    // The same partial, longer: its records and picks go with it.
    move_to_end(partial);
    replace_partial(partials - 1, std::move(out));
    structural_refresh();
}
