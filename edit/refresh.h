// The refreshes an edit runs after changing the table: selection reset, ranges, pitch, phases, averages.
#pragma once

// After an edit that changes the shape of the table: in the flat view the full selection clear, then the
// amplitude range, times, pitch, phases of selected partials, log-frequencies and every partial's averages.
// Also keeps the side arrays and the candidate count in step with the partial count. Does not redraw.
void structural_refresh();
// The same without renewing the phases (merged breakpoints keep theirs).
void merge_refresh();
