// Shared pieces of the transforms and generators: selected runs, source runs and the check of typed numbers.
#pragma once

#include <cstddef>
#include <vector>

#include "core/bounds.h"
#include "core/table.h"

// A stretch of one partial: its index and the first and last breakpoint indices of the stretch (inclusive).
struct Run {
    int partial;
    int first;
    int last;
};

// The selected runs of one partial as the transforms see them: a run starts at a breakpoint whose flag is 1 and
// goes on over the following breakpoints while their flags are non-zero. Calls f(first, last) for each run in
// index order; the scan resumes after the breakpoint that ended the run.
template <class F>
void for_each_selected_run(const std::vector<Breakpoint>& pts, F&& f) {
    std::size_t n = pts.size();
    for (std::size_t s = 0; s < n; ++s) {
        if (pts[s].selected != 1) continue;
        std::size_t e = s;
        while (e + 1 < n && pts[e + 1].selected != 0) ++e;
        f(static_cast<int>(s), static_cast<int>(e));
        s = e;
    }
}

// The generators' source runs: maximal stretches of breakpoints whose flag is 1, at least min_points long,
// partial by partial in table order and within a partial in breakpoint order. As many as the table holds.
std::vector<Run> source_runs(int min_points);

// With debug printing only, one line per run: "Candidate [%d]:\t ord_num =%d\tfirst_point =%d\tlast_point =%d\n".
void print_candidates(const std::vector<Run>& runs);

// True for a finite value; otherwise prints "Bad value for <what>: <value>" and returns false, so that a typed
// "nan", "inf" or an overflowing number never reaches the table.
bool finite_or_report(float value, const char* what);

// True when every result of a command lies within the table's bounds (`in_bounds`); otherwise prints
// "Bad value for <what>: the result leaves the representable range" and returns false, the caller then changing
// nothing.
bool results_in_bounds_or_report(bool in_bounds, const char* what);
