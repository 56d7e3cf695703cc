// Sweep selection, click picking and the middle-button drags.
#include "input/mouse_pick.h"

#include <GL/freeglut.h>

#include "live/live_state.h"
#include "sound/window_hooks.h"
#include "core/console.h"
#include "core/selection_state.h"
#include "core/settings.h"
#include "edit/direct.h"
#include "edit/selection.h"
#include "input/command_steps.h"
#include "input/key_table.h"
#include "input/motion.h"
#include "view/pick.h"
#include "view/view_state.h"
#include "view/window_to_plot.h"

MouseState mouse_state;

namespace {

// The drags as motion callbacks: each redraws when it changed something.
// A drag step that changed something redraws, and the undo line then names the drag.
void drag_motion(bool changed) {
    if (changed) {
        note_gesture_changed();
        request_redisplay();
    }
    con.flush();
}
void picked_motion(int x, int y) { drag_motion(breakpointsTranslate(x, y)); }
void selected_motion(int x, int y) { drag_motion(partialsTranslate(x, y)); }
void scale_gesture_motion(int x, int y) { drag_motion(partialsScale(x, y)); }

}  // namespace

void start_sweep(int mods) {
    selecting = 1;
    if (mods == kAltMod && flat) {
        // The mark set here lasts until end_sweep has applied the sweep and cleared it.
        mouse_state.desel = true;
        if (dwbg) con.line("desel");
    }
    set_motion(testInput);
}

void end_sweep() {
    if (selecting == 1) {
        transformInput();
        zgen.zone_plays = 0;
        if (mouse_state.desel) {
            deselectBreakpoints(tfsquare[0], tfsquare[1], tfsquare[2], tfsquare[3]);
            if (dwbg) con.line("DESEL");
            mouse_state.desel = false;
        } else {
            findBreakpoints(tfsquare[0], tfsquare[1], tfsquare[2], tfsquare[3]);
        }
    }
    // A click (or a drag straight up or down) in the flat breakpoint view also picks.
    if (square[2] == square[0] && bps && flat) {
        // A plain click reaches this with selecting still 1, after the sweep above. With selecting
        // 0, as after a camera drag with equal x at press and release, the block above was
        // skipped, so the conversion must happen here.
        transformInput();
        findSingleBreakpoint(tfsquare[0], tfsquare[1], tfsquare[2], tfsquare[3]);
    }
}

bool middle_press(int mods, int x, int y) {
    square[0] = x;
    square[1] = y;
    if (mods == kShiftMod) {
        set_motion(selected_motion);
        selecting = 0;
        return true;
    }
    if (mods == kCtrlMod) {
        set_motion(scale_gesture_motion);
        selecting = 0;
        con.line("//");
        return true;
    }
    // Alt is left to the scrub gesture; returning here keeps selecting and the motion callback as
    // they are.
    if (mods == kAltMod) return false;
    bool drags = false;
    // Outside editing mode the motion callback is removed; in editing mode with
    // foundSubscriptions[4] at 0 nothing is installed. Both cases return false, so the caller
    // opens no step.
    if (!editing_mode()) {
        set_motion(nullptr);
    } else if (foundSubscriptions[4] > 0) {
        set_motion(picked_motion);
        drags = true;
    }
    selecting = 0;
    dragging = 0;
    return drags;
}

void middle_release(int x, int y) {
    dragging = 0;
    square[2] = x;
    square[3] = y;
    set_motion(nullptr);
}

// Tests exact values, so Shift with Ctrl (3) matches neither and gets the name of the plain drag,
// the same path middle_press takes.
const char* middle_drag_name(int mods) {
    if (mods == kShiftMod) return "Move selected partials";
    if (mods == kCtrlMod) return "Scale partials";
    return "Move picked breakpoints";
}
