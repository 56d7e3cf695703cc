// The selecting and editing gestures of the mouse: sweep selection and deselection, click picking, and the
// middle-button drags that move breakpoints.
#pragma once

#include "core/undo_history.h"

// Left press without a camera modifier: starts a sweep (with Alt in the flat view a deselection sweep) whose
// motion moves the cursor mark.
void start_sweep(int mods);
// Left release: applies a sweep in progress, then, for a click in the flat breakpoint view, picks a breakpoint.
// Positions are already stored in `square`.
void end_sweep();

// Middle press and release: Shift moves the selected breakpoints, Ctrl reports the scale gesture, no modifier
// moves the picked breakpoints in editing mode. The press and release positions go to `square`. The press
// returns whether it started a drag that changes the table.
bool middle_press(int mods, int x, int y);
void middle_release(int x, int y);
// The undo step name of the middle drag a press with these modifiers starts.
const char* middle_drag_name(int mods);
// The reach of every middle drag's step: the drags note each partial they move.
inline constexpr StepReach middle_drag_reach() { return StepReach::noted; }

// What the mouse callback keeps between a press and its release.
struct MouseState {
    bool desel = false;      // the sweep in progress deselects (Alt press in the flat view)
    bool left_down = false;  // a left press was seen: after a menu selection a release arrives on its own
};
extern MouseState mouse_state;
