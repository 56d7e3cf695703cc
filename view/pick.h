// Picking one breakpoint with a click in the flat breakpoint view.
#pragma once

// Tolerances of a click pick around the pressed time.
constexpr float kPickTimeShare = 0.02f;  // of the end time of the range
constexpr float kPickMeanSteps = 0.45f;  // of the mean breakpoint time step

// Picks the breakpoint nearest to the pressed position (x1, y1) of the sweep rectangle (x0, y0 are the release
// position, unused): a click only, when the release x in `square` equals the press x. Nearest in time within
// each partial, then nearest in frequency (log-frequency on the logarithmic axis) among the partials, the lower
// partial on a tie. The new pick goes to register 1, the old register 1 to register 2; picking the breakpoint
// of register 1 again leaves a single pick. Prints "##FOUND: %d  %d\n" (and "##FOUN2: %d  %d\n" with two picks).
// A click with nothing within the tolerances changes nothing and prints nothing. No selection flag changes.
void findSingleBreakpoint(float x0, float x1, float y0, float y1);
