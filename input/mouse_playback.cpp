// Live cursor playback with the mouse.
#include "input/mouse_playback.h"

#include <GL/freeglut.h>

#include "sound/sound_availability.h"
#include "live/transport.h"
#include "sound/window_hooks.h"
#include "core/play_display.h"
#include "core/selection_state.h"
#include "core/table.h"
#include "input/key_table.h"
#include "input/motion.h"
#include "input/mouse.h"
#include "view/mouse_time.h"
#include "view/view_state.h"

namespace {

// The time under window x, which also becomes the live cursor; nothing before a frame has been drawn.
std::optional<float> cursor_time(int x) {
    auto u = u_under_x(x);
    if (!u) return std::nullopt;
    tfsquare[0] = *u;
    return u_to_time(*u);
}

}  // namespace

bool scrub_press(int mods, int x, int y) {
    if (mods != kAltMod) return false;
    square[0] = x;
    square[1] = y;
    if (!editing_mode()) return true;
    if (!sound_or_report()) return true;
    selecting = 0;
    gPlayDisplay.liveSynth = 1;
    STOP = 0;
    set_motion(pmotion);
    pplay(cursor_time(x).value_or(sndstart - 1), 0);
    request_redisplay();
    return true;
}

void scrub_release() {
    if (!gPlayDisplay.liveSynth) return;
    stop();
    gPlayDisplay.liveSynth = 0;
    STOP = 1;
    set_motion(nullptr);
    request_redisplay();
}

void pmotion(int x, int /*y*/) {
    auto t = cursor_time(x);
    if (!t) return;
    pmotion_at(*t);
    request_redisplay();
}
