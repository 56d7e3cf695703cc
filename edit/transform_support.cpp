// Selected runs, source runs and the check of typed numbers, shared by the transforms and generators.
#include "edit/transform_support.h"

#include <cmath>

#include "core/console.h"
#include "core/settings.h"

// A flag other than 1 ends a run here, where for_each_selected_run would carry on over any
// non-zero flag. With min_points 2, flags 1 1 2 1 give only the run 0 to 1: the 2 breaks the
// stretch, and the single breakpoint at 3 is too short.
std::vector<Run> source_runs(int min_points) {
    std::vector<Run> runs;
    for (int i = 0; i < partials; ++i) {
        const auto& pts = parray[static_cast<std::size_t>(i)];
        int n = static_cast<int>(pts.size());
        for (int s = 0; s < n; ++s) {
            if (pts[static_cast<std::size_t>(s)].selected != 1) continue;
            int e = s;
            while (e + 1 < n && pts[static_cast<std::size_t>(e + 1)].selected == 1) ++e;
            if (e - s + 1 >= min_points) runs.push_back({i, s, e});
            // Resumes after the stretch even when it was too short, so its tail is not tested
            // again as a run of its own.
            s = e;
        }
    }
    return runs;
}

void print_candidates(const std::vector<Run>& runs) {
    if (!dbp) return;
    for (std::size_t c = 0; c < runs.size(); ++c)
        con.printf("Candidate [%d]:\t ord_num =%d\tfirst_point =%d\tlast_point =%d\n", static_cast<int>(c),
                   runs[c].partial, runs[c].first, runs[c].last);
}

bool finite_or_report(float value, const char* what) {
    // False for NaN as well as both infinities, which a plain range comparison could let through.
    if (std::isfinite(value)) return true;
    con.refuse(format("Bad value for %s: %f", what, static_cast<double>(value)));
    return false;
}

bool results_in_bounds_or_report(bool in_bounds, const char* what) {
    if (in_bounds) return true;
    con.refuse(format("Bad value for %s: the result leaves the representable range", what));
    return false;
}
