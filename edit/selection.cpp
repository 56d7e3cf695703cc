// Selection commands on the breakpoint and partial flags, the selection globals and the pick registers.
#include "edit/selection.h"

#include <algorithm>
#include <utility>

#include "core/console.h"
#include "core/settings.h"
#include "core/table.h"
#include "core/selection_state.h"

namespace {

// Turns selection commands into flag writes on the breakpoints in parray, and updates partial
// marks and the globals selected, sweepSelect and found where a command calls for it. A typical
// command loops over the partials, finds an end of the selection with first_selected or
// last_selected, then writes an index range through set_point_flags or applies a rule per
// breakpoint through map_flags. The two sweeps first turn plot coordinates into a Rect. The pick
// commands leave the flags alone and step the registers in foundSubscriptions through move_picks,
// move_register and can_move.
bool is_sel(const Breakpoint& b) { return b.selected == 1; }

bool has_selection(const std::vector<Breakpoint>& pts) { return std::any_of(pts.begin(), pts.end(), is_sel); }

bool first_is_sel(int i) {
    const auto& pts = parray[static_cast<std::size_t>(i)];
    return !pts.empty() && is_sel(pts.front());
}

// Last selected breakpoint among indices [lo, hi], scanning backwards; -1 when none.
int last_selected(const std::vector<Breakpoint>& pts, int lo, int hi) {
    // An empty partial arrives here with hi = -1, so the loop does not run and the result is -1.
    // Callers pass lo = 1 to leave the first breakpoint out of the search.
    for (int j = hi; j >= lo; --j)
        if (is_sel(pts[static_cast<std::size_t>(j)])) return j;
    return -1;
}

// First selected breakpoint from index lo onwards; -1 when none.
int first_selected(const std::vector<Breakpoint>& pts, int lo) {
    for (int j = lo; j < static_cast<int>(pts.size()); ++j)
        if (is_sel(pts[static_cast<std::size_t>(j)])) return j;
    return -1;
}

// Signed, so that size_of(i) - 1 is -1 for an empty partial instead of wrapping to a huge index.
int size_of(int i) { return static_cast<int>(parray[static_cast<std::size_t>(i)].size()); }

// Every breakpoint's flag of partial i through f(breakpoint) -> new flag, the partial noted before its first change.
template <class F>
void map_flags(int i, F&& f) {
    bool noted = false;
    for (auto& b : parray[static_cast<std::size_t>(i)]) {
        const std::uint16_t v = f(b);
        // Equal values are skipped, so a partial whose flags all stay as they are is never noted
        // as written.
        if (v == b.selected) continue;
        if (!noted) note_partial_write(i), noted = true;
        b.selected = v;
    }
}
std::uint16_t inverted(const Breakpoint& b) { return b.selected == 0 ? 1 : 0; }

// The rectangle of a sweep in table units, each pair ascending. On the logarithmic axis the vertical bounds stay
// normalised and are compared with logfreq.
struct Rect {
    float t0, t1, f0, f1;
    bool inside(const Breakpoint& b) const {
        // The axis choice must match the one sweep_rect made when it scaled f0 and f1, so both
        // read logpos.
        float f = logpos ? b.logfreq : b.freq;
        return t0 <= b.time && b.time <= t1 && f0 <= f && f <= f1;
    }
};

// With sndstart 2, sndlen 10, x0 = 0.75 and x1 = 0.25 the times come out as 8 and 4, and the swap
// makes them 4 to 8. Without the swaps a sweep dragged backwards would contain nothing.
Rect sweep_rect(float x0, float x1, float y0, float y1) {
    Rect r{sndstart + (sndlen - sndstart) * x0, sndstart + (sndlen - sndstart) * x1, y0, y1};
    if (!logpos) {
        r.f0 = maxfreq * y0;
        r.f1 = maxfreq * y1;
    }
    if (r.t0 > r.t1) std::swap(r.t0, r.t1);
    if (r.f0 > r.f1) std::swap(r.f0, r.f1);
    return r;
}

// True when register r (0 or 1) names a breakpoint that exists and can step by `step` within its partial.
bool can_move(int r, int step) {
    int p = foundSubscriptions[2 * r], k = foundSubscriptions[2 * r + 1];
    if (p < 0 || p >= partials) return false;
    int n = static_cast<int>(parray[static_cast<std::size_t>(p)].size());
    int to = k + step;
    // The present index is checked as well as the target: an emptied register holds -1, and a step
    // of +1 would otherwise turn it into the valid index 0.
    return k >= 0 && k < n && to >= 0 && to < n;
}

// Steps register r when it can; true when it moved.
bool move_register(int r, int step) {
    if (!can_move(r, step)) return false;
    foundSubscriptions[2 * r + 1] += step;
    return true;
}

// Moves the registers as chosen; when register 2 moved onto register 1 it is emptied and one pick remains.
// Register 1 moving onto register 2 keeps both picks.
void move_picks(bool first, bool second, int step) {
    // Register 1 steps first, so the comparison below sees final positions. Picks at 4 and 5
    // stepping left become 3 and 4 and both stay; picks at 0 and 1 merge, because the first cannot
    // move and the second lands on it.
    if (first) move_register(0, step);
    if (!second || !move_register(1, step)) return;
    if (foundSubscriptions[0] == foundSubscriptions[2] && foundSubscriptions[1] == foundSubscriptions[3]) {
        foundSubscriptions[2] = foundSubscriptions[3] = -1;
        foundSubscriptions[4] = 1;
    }
}

}  // namespace

void findBreakpoints(float x0, float x1, float y0, float y1) {
    grow_side_arrays();
    Rect r = sweep_rect(x0, x1, y0, y1);
    bool any = false;
    for (int i = 0; i < partials; ++i) {
        bool inside = false;
        map_flags(i, [&](const Breakpoint& b) -> std::uint16_t {
            if (!r.inside(b)) return b.selected;
            // Set for breakpoints that were already selected too, so a sweep that changes no flag
            // still marks the partial and sets selected.
            inside = true;
            return 1;
        });
        if (inside) set_partial_flag(i, 1), any = true;
    }
    sweepSelect = 1;
    if (any) selected = 1;
}

void deselectBreakpoints(float x0, float x1, float y0, float y1) {
    grow_side_arrays();
    Rect r = sweep_rect(x0, x1, y0, y1);
    bool marked = false;
    for (int i = 0; i < partials; ++i) {
        map_flags(i, [&](const Breakpoint& b) -> std::uint16_t { return is_sel(b) && r.inside(b) ? 0 : b.selected; });
        // Tested for every partial, including those the rectangle does not touch, and before the
        // mark is read below, so marked counts only marks that survive.
        if (!has_selection(parray[static_cast<std::size_t>(i)])) set_partial_flag(i, 0);
        if (peval[static_cast<std::size_t>(i)].selected == 1) marked = true;
    }
    if (marked) {
        sweepSelect = 1;
        selected = 1;
    }
}

void select_left() {
    if (!selection_mode()) return;
    bool any = false;
    for (int i = 0; i < partials; ++i) {
        int j = first_selected(parray[static_cast<std::size_t>(i)], 0);
        if (j < 0) continue;
        // Flags 0 0 1 0 1 become 1 1 1 0 1: gaps after the first selected breakpoint stay. With j
        // = 0 the range is empty, yet the partial still counts as having a selection.
        set_point_flags(i, 0, j - 1, 1);
        any = true;
    }
    if (any) {
        found = 1;
        selected = 1;
    }
}

void select_right() {
    if (!selection_mode()) return;
    for (int i = 0; i < partials; ++i) {
        int n = size_of(i);
        int k = last_selected(parray[static_cast<std::size_t>(i)], 1, n - 1);
        // Extends from the last selected breakpoint, so 0 1 0 1 0 becomes 0 1 0 1 1 and the inner
        // gap stays.
        if (k >= 0) set_point_flags(i, k + 1, n - 1, 1);
    }
}

void select_partials() {
    if (!selection_mode()) return;
    bool any = false;
    for (int i = 0; i < partials; ++i) {
        if (!has_selection(parray[static_cast<std::size_t>(i)])) continue;
        set_point_flags(i, 0, size_of(i) - 1, 1);
        any = true;
    }
    if (any) selected = 1;
}

void select_all() {
    if (!selection_mode()) return;
    if (editing_mode()) {
        for (int i = 0; i < partials; ++i) set_point_flags(i, 0, size_of(i) - 1, 1);
        selected = 1;
    }
    sweepSelect = 1;
}

void select_inverted() {
    if (!selection_mode()) return;
    for (int i = 0; i < partials; ++i) map_flags(i, inverted);
    selected = 1;
}

void select_p_inverted() {
    if (!selection_mode()) return;
    bool any = false;
    for (int i = 0; i < partials; ++i) {
        // Tested before inverting, since inverting a wholly selected partial leaves nothing to
        // find.
        if (!has_selection(parray[static_cast<std::size_t>(i)])) continue;
        map_flags(i, inverted);
        any = true;
    }
    if (any) selected = 1;
}

void select_vertical() {
    if (!selection_mode()) return;
    // The band runs from the earliest first selected breakpoint to the latest last selected one; without any
    // selection it is empty.
    bool have = false;
    float start = 0, end = 0;
    // The band has to be complete before any flag changes, because the second pass overwrites the
    // flags it is measured from. Selections spanning 1.0 to 2.0 in one partial and 1.5 to 3.0 in
    // another give 1.0 to 3.0.
    for (const auto& pts : parray) {
        int j = first_selected(pts, 0);
        if (j < 0) continue;
        int k = last_selected(pts, 0, static_cast<int>(pts.size()) - 1);
        float t0 = pts[static_cast<std::size_t>(j)].time, t1 = pts[static_cast<std::size_t>(k)].time;
        start = have ? std::min(start, t0) : t0;
        end = have ? std::max(end, t1) : t1;
        have = true;
    }
    bool any = false;
    for (int i = 0; i < partials; ++i)
        map_flags(i, [&](const Breakpoint& b) -> std::uint16_t {
            // Without the have test the initial band of 0 to 0 would select breakpoints at time 0
            // when nothing was selected.
            bool in = have && start <= b.time && b.time <= end;
            any = any || in;
            return in ? 1 : 0;
        });
    if (any) {
        found = 1;
        selected = 1;
    }
}

void select_remainder() {
    for (int i = 0; i < partials; ++i) {
        int n = size_of(i);
        if (n < 2) continue;
        int k = last_selected(parray[static_cast<std::size_t>(i)], 1, n - 1);
        if (k < 0) continue;
        // Flags 0 1 0 1 0 0 have k = 3 and become 0 0 0 0 1 1. When k is the last breakpoint the
        // first range is empty and the partial ends with no selection.
        set_point_flags(i, k + 1, n - 1, 1);
        set_point_flags(i, 0, k, 0);
    }
}

void select_trailer() {
    for (int i = 0; i < partials; ++i) {
        int n = size_of(i);
        if (n < 2) continue;
        int j = first_selected(parray[static_cast<std::size_t>(i)], 1);
        if (j < 0) continue;
        // Flags 0 0 1 0 1 have j = 2 and become 1 1 0 0 0. Partials without a match keep their
        // flags.
        set_point_flags(i, j, n - 1, 0);
        set_point_flags(i, 0, j - 1, 1);
    }
}

void oneMoreL() {
    for (int i = 0; i < partials; ++i) {
        if (size_of(i) < 2) continue;
        // Searching from index 1 keeps j - 1 inside the partial. When the first breakpoint is
        // already selected, 1 0 0 1 becomes 1 0 1 1, growing the next selected stretch instead.
        int j = first_selected(parray[static_cast<std::size_t>(i)], 1);
        if (j >= 0) set_point_flags(i, j - 1, j - 1, 1);
    }
}

void oneLessL() {
    for (int i = 0; i < partials; ++i) {
        if (size_of(i) < 2) continue;
        int j = first_selected(parray[static_cast<std::size_t>(i)], 0);
        if (j >= 0) set_point_flags(i, j, j, 0);
    }
}

void oneMoreR() {
    for (int i = 0; i < partials; ++i) {
        int n = size_of(i);
        if (n < 2) continue;
        // Stopping the search at n - 2 keeps k + 1 inside the partial. With the last breakpoint
        // already selected, 0 1 0 0 1 becomes 0 1 1 0 1.
        int k = last_selected(parray[static_cast<std::size_t>(i)], 1, n - 2);
        if (k >= 0) set_point_flags(i, k + 1, k + 1, 1);
    }
}

void oneLessR() {
    for (int i = 0; i < partials; ++i) {
        int n = size_of(i);
        if (n < 2) continue;
        // The search starts at 1, so the first breakpoint is never cleared here: 1 1 0 becomes 1 0
        // 0, and a further call changes nothing.
        int k = last_selected(parray[static_cast<std::size_t>(i)], 1, n - 1);
        if (k >= 0) set_point_flags(i, k, k, 0);
    }
}

void select_none() {
    deselect_all();
    sweepSelect = 0;
    method = 0;
    gShowMethod = 0;
}

void cycleSelection(int direction) {
    if (partials <= 0) return;
    grow_side_arrays();
    int current = 0;
    for (int i = 0; i < partials; ++i)
        if (first_is_sel(i)) {
            current = i;
            break;
        }
    const auto& cur = parray[static_cast<std::size_t>(current)];
    if (cur.size() >= 2 && !std::all_of(cur.begin() + 1, cur.end(), is_sel)) {
        con.refuse("An entire partial must be selected");
        return;
    }
    // Starting after current is enough, since the search above stopped at the lowest partial whose
    // first breakpoint is selected.
    for (int i = current + 1; i < partials; ++i)
        if (first_is_sel(i)) {
            con.refuse("Only one partial may be selected");
            return;
        }
    auto step = [direction](int i) {
        // With three partials, going up from 2 gives 0 and going down from 0 gives 2. A direction
        // of 0 counts as down.
        if (direction > 0) return i + 1 < partials ? i + 1 : 0;
        return i > 0 ? i - 1 : partials - 1;
    };
    int next = step(current);
    // Clearing comes before setting because in a table of one partial next equals current, which
    // must end up selected.
    set_point_flags(current, 0, size_of(current) - 1, 0);
    set_partial_flag(current, 0);
    set_point_flags(next, 0, size_of(next) - 1, 1);
    set_partial_flag(next, 1);
    con.printf("Current: [%d]\tNext: [%d]\n", next, step(next));
}

void chooseSingle_left(int which) {
    if (!selection_mode()) return;
    int count = foundSubscriptions[4];
    // A single pick moves whatever which says. With two picks, 0 moves both, 2 moves register 1
    // and 1 moves register 2; other values move neither.
    if (count == 1) move_picks(true, false, -1);
    else if (count >= 2) move_picks(which == 0 || which == 2, which == 0 || which == 1, -1);
}

void chooseSingle_right(int which) {
    if (!selection_mode()) return;
    int count = foundSubscriptions[4];
    // The roles of 1 and 2 are exchanged compared with the left move: here 1 moves register 1 and
    // 2 moves register 2.
    if (count == 1) move_picks(true, false, +1);
    else if (count >= 2) move_picks(which == 0 || which == 1, which == 0 || which == 2, +1);
}
