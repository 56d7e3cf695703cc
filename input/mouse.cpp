// The mouse callbacks: which drag a press starts, and what its release ends.
#include "input/mouse.h"

#include <GL/freeglut.h>

#include "live/play_model.h"
#include "sound/window_hooks.h"
#include "core/console.h"
#include "core/selection_state.h"
#include "core/settings.h"
#include "input/command_guard.h"
#include "input/command_steps.h"
#include "input/key_table.h"
#include "input/motion.h"
#include "input/mouse_pick.h"
#include "input/mouse_playback.h"
#include "view/camera.h"
#include "view/view_state.h"
#include "view/window.h"

namespace {

// The camera drags as motion callbacks: each redraws when the view changed.
void translate_motion(int x, int y) {
    if (mouseTranslate(x, y)) request_redisplay();
}
void scale_motion(int x, int y) {
    if (mouseScale(x, y)) request_redisplay();
}
void rotate_motion(int x, int y) {
    if (mouseRot(x, y)) request_redisplay();
}

void left_press(int mods, int x, int y) {
    mouse_state.left_down = true;
    square[0] = x;
    square[1] = y;
    if (dwbg) con.printf("mouse: raw coordinates = X: %d\tY: %d\n", x, y);
    if (mods == kShiftMod) {
        set_motion(translate_motion);
        selecting = 0;
    } else if (mods == kCtrlMod) {
        set_motion(scale_motion);
        selecting = 0;
    } else if (mods == kAltMod && !flat) {
        set_motion(rotate_motion);
        selecting = 0;
    } else {
        begin_gesture_step(mods == kAltMod && flat ? "Sweep deselection" : "Sweep selection", StepReach::noted);
        start_sweep(mods);
    }
}

bool left_release(int x, int y) {
    set_motion(nullptr);
    dragging = 0;
    if (!mouse_state.left_down) return false;
    mouse_state.left_down = false;
    square[2] = x;
    square[3] = y;
    // A click in the flat breakpoint view picks, with any modifier: the pick is a step of its own then too.
    if (square[2] == square[0] && bps && flat) {
        if (step_open()) rename_open_step("Pick");
        else begin_gesture_step("Pick", StepReach::noted);
    }
    end_sweep();
    end_gesture_step();
    return true;
}

}  // namespace

static bool mouse_command(int button, int state, int mods, int x, int y) {
    // Modifier masks compare as exact values: Alt with Shift is not Alt.
    if (mods == kShiftMod || mods == kCtrlMod || (mods == kAltMod && !flat)) selecting = 0;
    if (button == GLUT_LEFT_BUTTON) {
        if (state == GLUT_DOWN) {
            left_press(mods, x, y);
            return false;
        }
        return left_release(x, y);
    }
    if (button == GLUT_MIDDLE_BUTTON) {
        // Alt + middle scrubs (live cursor playback); the other middle drags move breakpoints.
        if (state == GLUT_DOWN) {
            // A drag that moves breakpoints is one step from press to release.
            if (!scrub_press(mods, x, y) && middle_press(mods, x, y))
                begin_gesture_step(middle_drag_name(mods), middle_drag_reach());
        } else {
            middle_release(x, y);
            scrub_release();
            // The drag is in the history only now: a redraw shows the undo line naming it.
            const bool drag_ended = step_open();
            end_gesture_step();
            return drag_ended;
        }
        return false;
    }
    if (button == GLUT_RIGHT_BUTTON && state == GLUT_UP) {
        set_motion(nullptr);
        dragging = 0;
    }
    return false;
}

bool dispatch_mouse(int button, int state, int mods, int x, int y) {
    return run_guarded([&] {
        const bool redraw = mouse_command(button, state, mods, x, y);
        publish_play_model();  // a click selects or edits: live playback follows
        return redraw;
    });
}

void mouse(int button, int state, int x, int y) {
    if (view_state.answer_wait) return;  // no gesture inside the command that asks
    if (dispatch_mouse(button, state, glutGetModifiers(), x, y)) glutPostRedisplay();
    end_answer_wait();
    con.flush();
}
