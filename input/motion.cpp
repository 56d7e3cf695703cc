// The installed motion callback.
#include "input/motion.h"

#include <GL/freeglut.h>

namespace {
MotionFn installed = nullptr;
bool to_window = false;  // off in unit tests, which have no window to install into
}  // namespace

void set_motion(MotionFn f) {
    installed = f;
    if (to_window) glutMotionFunc(f);
}

MotionFn current_motion() { return installed; }

void motion_reaches_window() { to_window = true; }
