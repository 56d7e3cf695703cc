// The mouse callbacks: which drag a press starts, and what its release ends.
#include "input/mouse.h"

#include <GL/freeglut.h>

#include "core/console.h"
#include "input/mouse_playback.h"
#include "core/settings.h"
#include "view/camera.h"
#include "core/selection_state.h"
#include "view/view_state.h"

namespace {

// Modifier masks compare as exact values: Alt with Shift is not Alt.
constexpr int kShift = GLUT_ACTIVE_SHIFT, kCtrl = GLUT_ACTIVE_CTRL, kAlt = GLUT_ACTIVE_ALT;

// The camera drags as motion callbacks: each redraws when the view changed.
void translate_motion(int x, int y) {
    if (mouseTranslate(x, y)) glutPostRedisplay();
}
void scale_motion(int x, int y) {
    if (mouseScale(x, y)) glutPostRedisplay();
}
void rotate_motion(int x, int y) {
    if (mouseRot(x, y)) glutPostRedisplay();
}

void left_press(int mods, int x, int y) {
    square[0] = x;
    square[1] = y;
    if (dwbg) con.printf("mouse: raw coordinates = X: %d\tY: %d\n", x, y);
    if (mods == kShift) {
        glutMotionFunc(translate_motion);
        selecting = 0;
    } else if (mods == kCtrl) {
        glutMotionFunc(scale_motion);
        selecting = 0;
    } else if (mods == kAlt && !flat) {
        glutMotionFunc(rotate_motion);
        selecting = 0;
    } else {
        // Sweep selection and deselection (Alt in the flat view) start here, with their motion callback.
        glutMotionFunc(nullptr);
    }
}

void left_release(int x, int y) {
    glutMotionFunc(nullptr);
    dragging = 0;
    square[2] = x;
    square[3] = y;
    // A finished sweep is applied and a click picks a breakpoint here.
    glutPostRedisplay();
}

}  // namespace

void mouse(int button, int state, int x, int y) {
    int mods = glutGetModifiers();
    if (mods == kShift || mods == kCtrl || (mods == kAlt && !flat)) selecting = 0;
    if (button == GLUT_LEFT_BUTTON) {
        if (state == GLUT_DOWN)
            left_press(mods, x, y);
        else
            left_release(x, y);
    } else if (button == GLUT_RIGHT_BUTTON && state == GLUT_UP) {
        glutMotionFunc(nullptr);
        dragging = 0;
    } else if (button == GLUT_MIDDLE_BUTTON) {
        // Live cursor playback (Alt + middle); moving partials attaches beside it.
        if (state == GLUT_DOWN) {
            scrub_press(mods, x, y);
        } else {
            dragging = 0;
            square[2] = x;
            square[3] = y;
            scrub_release();
            glutMotionFunc(nullptr);
        }
    }
}
