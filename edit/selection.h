// Selection commands: sweeps, extensions, inversions, bands, one more or less, cycling, pick moves, clearing.
#pragma once

// None of these redraws; the caller asks for a redisplay. Unless stated otherwise a command whose precondition
// does not hold does nothing and prints nothing. Breakpoint flags count as selected only when they equal 1.

// Sweep selection over a rectangle in normalised plot coordinates (x: 0 = sndstart, 1 = sndlen; y: 0 = 0 Hz,
// 1 = maxfreq, or on the logarithmic axis the normalised log-frequency). Bounds are inclusive and may come in
// any order. Adds to the selection; sets sweepSelect always and selected when something was inside.
void findBreakpoints(float x0, float x1, float y0, float y1);
// Sweep deselection over the same kind of rectangle. Partials left without a selected breakpoint lose their
// partial flag; sweepSelect and selected become 1 only when some partial stays marked.
void deselectBreakpoints(float x0, float x1, float y0, float y1);

// Selection mode only: extends each partial's selection back to its start (sets found and selected when some
// partial had a selection).
void select_left();
// Selection mode only: extends each partial's selection to its end; a lone selected first breakpoint does not
// count. No global flag changes.
void select_right();
// Selection mode only: selects whole partials that hold a selection; sets selected when one did.
void select_partials();
// Selection mode only: in editing mode selects everything and sets selected; sets sweepSelect in either case.
void select_all();
// Selection mode only: inverts every breakpoint flag; sets selected.
void select_inverted();
// Selection mode only: inverts within each partial that holds a selection; sets selected when one did.
void select_p_inverted();
// Selection mode only: selects, in every partial, exactly the time band from the earliest to the latest selected
// breakpoint; with no selection everything is deselected. Sets found and selected when a flag was set.
void select_vertical();

// Keeps only what follows each partial's last selected breakpoint (a lone selected first breakpoint does not
// count). No global flag changes.
void select_remainder();
// Keeps only what precedes each partial's first selected breakpoint after its first. No global flag changes.
void select_trailer();
// Grow or shrink each partial's selection by one breakpoint at its left or right end (partials of two or more
// breakpoints). No global flag changes.
void oneMoreL();
void oneLessL();
void oneMoreR();
void oneLessR();

// Full clear (only while flat is on), then sweepSelect, method and gShowMethod become 0 in every case.
void select_none();

// Moves a whole single selected partial to the next (direction > 0) or previous partial, wrapping around.
// Prints "An entire partial must be selected" or "Only one partial may be selected" and changes nothing when the
// selection is not one whole partial; on success prints the new and the following partial.
void cycleSelection(int direction);

// Selection mode and at least one pick: move the picked breakpoints one breakpoint left or right along their
// partials. which (0 none, 1 Shift, 2 Alt) chooses the register with two picks. Registers that name no valid
// breakpoint stay where they are. Only the pick registers change.
void chooseSingle_left(int which);
void chooseSingle_right(int which);
