// The installed motion callback.
#include "input/motion.h"

#include <GL/freeglut.h>

#include "live/play_model.h"
#include "input/command_guard.h"
#include "view/view_state.h"

namespace {
MotionFn installed = nullptr;
bool to_window = false;  // off in unit tests, which have no window to install into

// A drag may move partials: live playback follows each step. The step runs under the dispatch's guard.
void run_motion(int x, int y) {
    if (view_state.answer_wait) return;  // a drag goes on only once the dialogue has its answer
    run_guarded([&] {
        if (installed) installed(x, y);
        publish_play_model();
        return false;
    });
}
}  // namespace

void set_motion(MotionFn f) {
    installed = f;
    if (to_window) glutMotionFunc(f ? run_motion : nullptr);
}

MotionFn current_motion() { return installed; }

void motion_reaches_window() { to_window = true; }
