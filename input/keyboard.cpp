// The keyboard callbacks.
#include "input/keyboard.h"

#include <GL/freeglut.h>

#include <array>

#include "live/play_model.h"
#include "core/console.h"
#include "core/settings.h"
#include "input/command_guard.h"
#include "input/input_state.h"
#include "input/key_table.h"
#include "view/window.h"

namespace {

// Every family's table of ordinary keys, searched in this order.
std::array<std::span<const KeyBinding>, 7> character_tables() {
    return {view_keys(), selection_keys(), level_keys(), misc_keys(), playback_keys(), history_keys(), open_keys()};
}
std::array<std::span<const KeyBinding>, 3> special_tables() { return {arrow_keys(), file_keys(), panel_keys()}; }

}  // namespace

static bool key_command(unsigned char k, int mods, int x, int y) {
    input_state.modifiers = mods;
    gLastKey = k;
    if (dwbg) con.printf("modifiers = %d\n", mods);
    auto tables = character_tables();
    if (const KeyBinding* b = find_key_binding(tables, k, mods))
        return run_guarded([&] { return run_key_binding(*b, KeyEvent{k, mods, x, y}, false); });
    con.printf("Pressed key : %c \n", k);
    return false;
}

static bool special_command(int k, int mods, int x, int y) {
    gLastKey = k;
    auto tables = special_tables();
    if (const KeyBinding* b = find_key_binding(tables, k, mods))
        return run_guarded([&] { return run_key_binding(*b, KeyEvent{k, mods, x, y}, true); });
    return false;
}

// Whatever a command changed, live playback reads it from the play model published after it.
bool dispatch_key(unsigned char k, int mods, int x, int y) {
    const bool redraw = key_command(k, mods, x, y);
    // Published for unbound keys as well, and before the caller posts a redisplay.
    publish_play_model();
    return redraw;
}

bool dispatch_special(int k, int mods, int x, int y) {
    const bool redraw = special_command(k, mods, x, y);
    publish_play_model();
    return redraw;
}

// While a dialogue waits, keys edit its answer line (F2 still shows or hides the console panel) and no command
// runs inside the one that asks.
void key(unsigned char k, int x, int y) {
    if (view_state.answer_wait) {
        answer_key(k);
        return;
    }
    if (dispatch_key(k, glutGetModifiers(), x, y)) glutPostRedisplay();
    end_answer_wait();
    con.flush();
}

void special(int k, int x, int y) {
    if (view_state.answer_wait) {
        if (k == GLUT_KEY_F2)
            toggle_console_panel();
        else
            answer_special_key(k);
        return;
    }
    if (dispatch_special(k, glutGetModifiers(), x, y)) glutPostRedisplay();
    end_answer_wait();  // PageDown and PageUp may ask
    con.flush();
}
