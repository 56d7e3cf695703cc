// Level steps of the editing view and the compression or expansion of low levels.
#include "edit/levels.h"

#include <cmath>

#include "core/bounds.h"
#include "core/console.h"
#include "core/selection_state.h"
#include "core/settings.h"
#include "core/table.h"
#include "view/view_state.h"

namespace {

bool names_breakpoint(int p, int b) {
    return p >= 0 && p < partials && b >= 0 && b < static_cast<int>(parray[static_cast<std::size_t>(p)].size());
}

Breakpoint& breakpoint_at(int p, int b) {
    return parray[static_cast<std::size_t>(p)][static_cast<std::size_t>(b)];
}

// The step reaches a picked breakpoint only when the sweep step has not already changed it.
void step_pick(int p, int b, float step) {
    Breakpoint& bp = breakpoint_at(p, b);
    if (bp.selected == 1) return;
    note_partial_write(p);
    bp.amp += step;
}

void step_picks(float step) {
    int count = foundSubscriptions[4];
    const int p1 = foundSubscriptions[0], b1 = foundSubscriptions[1];
    const int p2 = foundSubscriptions[2], b2 = foundSubscriptions[3];
    // Registers that no longer name a breakpoint (the table changed under them) count as no pick.
    if (!found || !names_breakpoint(p1, b1) || (count == 2 && !names_breakpoint(p2, b2))) {
        con.refuse("NOT FOUND: pick a breakpoint first (one or two)");
        return;
    }
    // A step that would take a level out of the table's bounds is not taken.
    if (!level_in_bounds(breakpoint_at(p1, b1).amp + step) ||
        (count == 2 && !level_in_bounds(breakpoint_at(p2, b2).amp + step)))
        return;
    if (count == 2) step_pick(p2, b2, step);
    if (count == 1 || count == 2) step_pick(p1, b1, step);
    con.printf("parray[%d][%d].amp = %f\n", p1, b1, breakpoint_at(p1, b1).amp);
    if (increment == 0) con.line("Amp: set the step value");
    compute_amp_range();
}

bool move_low_amps(float factor) {
    // Expanding moves the lowest levels furthest; a step that would take one out of bounds is not taken.
    for (const auto& pts : parray)
        for (const auto& b : pts)
            if (b.amp < floorAmp && !level_in_bounds(b.amp + (floorAmp - b.amp) * factor)) return false;
    for (std::size_t i = 0; i < parray.size(); ++i) {
        bool noted = false;
        for (auto& b : parray[i]) {
            if (!(b.amp < floorAmp)) continue;
            if (!noted) note_partial_write(static_cast<int>(i)), noted = true;
            b.amp += (floorAmp - b.amp) * factor;
        }
    }
    compute_amp_range();
    return true;
}

}  // namespace

void amp_step(int sign) {
    const float step = sign * increment;
    if (sweepSelect) {
        method = 2 * sign;
        if (std::fabs(increment) > 0.001f) gShowMethod = 1;
        bool in_bounds = true;
        for (const auto& pts : parray)
            for (const auto& b : pts)
                if (b.selected == 1) in_bounds = in_bounds && level_in_bounds(b.amp + step);
        // A step that would take a level out of the table's bounds is not taken.
        for (std::size_t i = 0; i < parray.size() && in_bounds; ++i) {
            bool noted = false;
            for (auto& b : parray[i]) {
                if (b.selected != 1) continue;
                if (!noted) note_partial_write(static_cast<int>(i)), noted = true;
                b.amp += step;
            }
        }
        if (increment == 0) con.line("Amp: set the step value");
        compute_amp_range();
        if (dwbg) con.printf(sign > 0 ? "\t++%3.1f dB\n" : "\t--%3.1f dB\n", increment);
    }
    if (directSelect) step_picks(step);
}

void compress_low_amps() {
    if (move_low_amps(0.5f)) con.printf("Compressed amplitudes below %6.2f\n", floorAmp);
}

void expand_low_amps() {
    if (move_low_amps(-0.5f)) con.printf("Expanded amplitudes below %6.2f\n", floorAmp);
}
