// Direct manipulation in the editing view: nudging the picked breakpoint's frequency, and dragging the picked or
// the selected breakpoints with the middle button.
#pragma once

constexpr float kNudgeFactor = 1.00125f;    // one arrow press: about 2.2 cents
constexpr float kMinDragFreq = 1.0f;        // Hz: dragged breakpoints stay at or above it
constexpr float kMaxDragFreq = 22050.0f;    // Hz: and at or below it
constexpr float kNeighbourGap = 0.004f;     // s: a dragged breakpoint keeps this far from its neighbours

// With a click pick of exactly one breakpoint: multiplies (upfreq) or divides (downfreq) its frequency by
// kNudgeFactor and renews the frequency range, the partial's mean frequency and every log-frequency.
// Does nothing otherwise.
void upfreq();
void downfreq();

// One motion step of a drag, in plot coordinates as the sweep rectangle holds them: the pointer now (x_now,
// y_now) and at the previous step (x_prev, y_prev). Editing mode only; the shift directions X and Y say whether
// times and frequencies follow the pointer.
//
// The picked breakpoints: each stays kNeighbourGap from its neighbours (a step that would take it closer moves
// no further breakpoint in time), and its frequency within kMinDragFreq..kMaxDragFreq. With two picks the
// registers are put in time order first (register 1 the earlier). Renews pitch, phases and log-frequencies.
void move_picked_breakpoints(float x_now, float x_prev, float y_now, float y_prev);
// The selected breakpoints: a frequency that would leave 0..22050 Hz (exclusive) ends the step there, the
// breakpoints already moved keeping their new values. A time move that would take a run of selected breakpoints
// past an unselected neighbour is not made in that step, so times keep ascending. Renews times, pitch, phases,
// averages and log-frequencies.
void move_selected_breakpoints(float x_now, float x_prev, float y_now, float y_prev);

// Motion callbacks of the middle-button drags (pointer in window pixels, origin top left): the pointer becomes the
// release position, both positions are converted to plot coordinates, the step is applied, and the pointer becomes
// the press position, so each event applies only the motion since the previous one. Return whether to redisplay.
bool breakpointsTranslate(int x, int y);
bool partialsTranslate(int x, int y);
// Ctrl + middle drag: prints "*" in editing mode on the linear axis, and changes nothing.
bool partialsScale(int x, int y);
