// The click pick: the breakpoint nearest to the pressed position goes to pick register 1.
#include "view/pick.h"

#include <cmath>
#include <vector>

#include "core/console.h"
#include "core/selection_state.h"
#include "core/settings.h"
#include "core/table.h"
#include "view/view_state.h"

namespace {

// Per partial, the breakpoint nearest to time t among those closer than tol; -1 when none is. The comparison
// is strict, so of two equally near breakpoints the earlier wins.
int nearest_in_time(const std::vector<Breakpoint>& pts, float t, float tol) {
    int best = -1;
    float dist = tol;
    for (int j = 0; j < static_cast<int>(pts.size()); ++j) {
        float d = std::fabs(pts[static_cast<std::size_t>(j)].time - t);
        if (d < dist) {
            dist = d;
            best = j;
        }
    }
    return best;
}

void register_pick(int p, int b) {
    int* r = foundSubscriptions;
    const bool again = r[0] == p && r[1] == b;
    int count = r[4] + 1 > 2 ? 2 : r[4] + 1;
    r[2] = r[0];
    r[3] = r[1];
    if (again) count = 1;
    r[0] = p;
    r[1] = b;
    r[4] = count;
    directSelect = 1;
    found = 1;
    numfound = count;
    if (!dbp) return;
    con.printf("##FOUND: %d  %d\n", r[0], r[1]);
    if (count == 2) con.printf("##FOUN2: %d  %d\n", r[2], r[3]);
}

}  // namespace

void findSingleBreakpoint(float /*x0*/, float x1, float /*y0*/, float y1) {
    if (square[2] != square[0]) return;
    const float t = sndstart + (sndlen - sndstart) * x1;
    const float f = y1 * maxfreq;
    if (dwbg) {
        con.printf("[%d][%d]\n", square[2], square[3]);
        con.printf("t_up = %f\tf_up = %f\n", t, f);
    }
    const float tol = sndlen * kPickTimeShare;
    std::vector<int> candidate(static_cast<std::size_t>(partials), -1);
    for (int p = 0; p < partials; ++p) {
        const auto& pts = parray[static_cast<std::size_t>(p)];
        int j = nearest_in_time(pts, t, tol);
        if (j >= 0 && std::fabs(pts[static_cast<std::size_t>(j)].time - t) > kPickMeanSteps * meant) j = -1;
        candidate[static_cast<std::size_t>(p)] = j;
    }
    // Nearest in frequency among the candidates; the strict comparison keeps the lower partial on a tie.
    int chosen = -1;
    float best = logpos ? 1.0f : maxfreq;
    for (int p = 0; p < partials; ++p) {
        const int j = candidate[static_cast<std::size_t>(p)];
        if (j < 0) continue;
        const Breakpoint& b = parray[static_cast<std::size_t>(p)][static_cast<std::size_t>(j)];
        const float d = logpos ? std::fabs(b.logfreq - y1) : std::fabs(b.freq - f);
        if (d < best) {
            best = d;
            chosen = p;
        }
    }
    if (dwbg) con.printf("l = %d\n", chosen);
    if (chosen < 0) return;
    const int j = candidate[static_cast<std::size_t>(chosen)];
    if (std::fabs(parray[static_cast<std::size_t>(chosen)][static_cast<std::size_t>(j)].time - t) > tol) return;
    register_pick(chosen, j);
}
