// Selection runs: the stretches of selected breakpoints that the selected exports write as partials of their own.
#pragma once

#include <cstdint>
#include <vector>

// One exported stretch of a partial: a maximal run of consecutive breakpoints whose flag is 1, of at least three
// breakpoints, or of two when it ends at the partial's last breakpoint.
struct SelectionRun {
    std::int32_t partial;  // index of the partial in the table
    std::int32_t first;    // index of the run's first breakpoint
    std::int32_t aux;      // printed for diagnosis: the partial index for runs of three or more, 0 for two
    std::int32_t last;     // index of the run's last breakpoint
};

// The qualifying runs of the whole table, partials in table order and runs in breakpoint order.
std::vector<SelectionRun> find_selection_runs();
