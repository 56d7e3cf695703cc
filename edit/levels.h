// Level steps of the editing view: the = and - keys' amplitude steps, and compressing or expanding the levels
// below the amplitude threshold.
#pragma once

// Adds `increment` dB (sign +1) or subtracts it (sign -1): with a sweep selection to every selected breakpoint,
// and with a click pick also to the picked breakpoints that are not selected. Sets `method` to 2 or -2 and shows
// the method line when the step is not 0. Prints "Amp: set the step value" for a step of 0 and "NOT FOUND" for a
// pick that no longer exists. Renews the amplitude range. Does not redraw.
void amp_step(int sign);

// Every amplitude a below floorAmp moves halfway towards it (compress) or as far again away from it (expand);
// prints what it did and renews the amplitude range.
void compress_low_amps();
void expand_low_amps();
