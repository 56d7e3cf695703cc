// The installed motion callback.
#include "input/motion.h"

#include <GL/freeglut.h>

#include "input/command_guard.h"

namespace {
MotionFn installed = nullptr;
bool to_window = false;  // off in unit tests, which have no window to install into

// What the window system calls: the installed callback, under the dispatch's guard.
void guarded_motion(int x, int y) {
    run_guarded([&] {
        if (installed) installed(x, y);
        return false;
    });
}

}  // namespace

void set_motion(MotionFn f) {
    installed = f;
    if (to_window) glutMotionFunc(f ? guarded_motion : nullptr);
}

MotionFn current_motion() { return installed; }

void motion_reaches_window() { to_window = true; }
