// The window system's side of the sound layer's hooks: redraw requests, the idle task, and the timer that prints
// the real-time threads' notices and applies the wheel band.
#include "input/sound_hooks.h"

#include <GL/freeglut.h>

#include "live/float_player.h"
#include "live/transport.h"
#include "sound/window_hooks.h"
#include "core/console.h"
#include "view/window.h"

namespace {

// Runs the idle task the sound layer asks for; drops itself once there is none (the audio thread may have
// cleared it).
void run_idle_task() {
    switch (idle_task) {
        case kIdlePlayer: Idle(); break;
        case kIdleZone: qmotion(); break;
        default: set_idle_function(nullptr); break;
    }
}

void idle_changed() { set_idle_function(idle_task != kIdleNone ? run_idle_task : nullptr); }
void redisplay() { glutPostRedisplay(); }

constexpr unsigned kServiceMs = 10;

// The window thread's share of live sound, every 10 ms: prints what the audio and MIDI threads posted, and
// applies the modulation-wheel band the MIDI thread asked for (selection flags change on this thread only).
void service_live_sound(int) {
    con.flush();
    // The wheel band changes the selection: never inside the command whose dialogue waits.
    if (!view_state.answer_wait && apply_wheel_band()) glutPostRedisplay();
    glutTimerFunc(kServiceMs, service_live_sound, 0);
}

}  // namespace

void install_sound_hooks() {
    post_redisplay = redisplay;
    idle_task_changed = idle_changed;
    glutTimerFunc(kServiceMs, service_live_sound, 0);
}
