// The installed motion callback.
#include "input/motion.h"

#include <GL/freeglut.h>

#include "audio/play_model.h"

namespace {
MotionFn installed = nullptr;
bool to_window = false;  // off in unit tests, which have no window to install into

// A drag may move partials: live playback follows each step.
void run_motion(int x, int y) {
    if (installed) installed(x, y);
    publish_play_model();
}
}  // namespace

void set_motion(MotionFn f) {
    installed = f;
    if (to_window) glutMotionFunc(f ? run_motion : nullptr);
}

MotionFn current_motion() { return installed; }

void motion_reaches_window() { to_window = true; }
