// The window system's side of the sound layer's hooks: redraw requests and the idle task.
#include "input/sound_hooks.h"

#include <GL/freeglut.h>

#include "audio/float_player.h"
#include "audio/transport.h"
#include "audio/window_hooks.h"

namespace {

// Runs the idle task the sound layer asks for; drops itself once there is none (the audio thread may have
// cleared it).
void run_idle_task() {
    switch (idle_task) {
        case kIdlePlayer: Idle(); break;
        case kIdleZone: qmotion(); break;
        default: glutIdleFunc(nullptr); break;
    }
}

void idle_changed() { glutIdleFunc(idle_task != kIdleNone ? run_idle_task : nullptr); }
void redisplay() { glutPostRedisplay(); }

}  // namespace

void install_sound_hooks() {
    post_redisplay = redisplay;
    idle_task_changed = idle_changed;
}
