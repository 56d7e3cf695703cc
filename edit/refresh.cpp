// The structural and merge refreshes shared by the edits that change the shape of the table.
#include "edit/refresh.h"

#include <algorithm>

#include "core/table.h"
#include "core/selection_state.h"

static void refresh(bool phases) {
    grow_side_arrays();
    // Playback walks the leading candidates as partial indices, so the count must follow the table.
    numbOfCands = std::min(partials, 2047);
    deselect_all();
    compute_amp_range();
    recompute_times();
    recompute_all_pitch();
    if (phases) recompute_all_phase();
    refresh_logfreq();
    averages(partials);
}

void structural_refresh() { refresh(true); }

void merge_refresh() { refresh(false); }
