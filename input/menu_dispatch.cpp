// The menu callback: the modifier notice, then the command of the chosen entry.
#include <GL/freeglut.h>

#include <array>
#include <string>

#include "live/play_model.h"
#include "core/console.h"
#include "input/command_guard.h"
#include "input/key_table.h"
#include "input/menu.h"
#include "input/menu_commands.h"
#include "input/modifiers.h"
#include "view/window.h"

namespace {

std::array<std::span<const MenuBinding>, 6> menu_tables() {
    return {view_menu_commands(),    edit_menu_commands(),     export_menu_commands(),
            process_menu_commands(), generate_menu_commands(), sound_menu_commands()};
}

// Runs the entry's command as one undo step (unless it records none).
bool run_menu_binding(const MenuBinding& b, const MenuContext& c) {
    if (b.step == kNoStep) return b.run(c);
    std::string name = b.step ? std::string(b.step) : "Menu entry " + std::to_string(c.code);
    return run_as_step(name.c_str(), b.reach, [&] { return b.run(c); });
}

}  // namespace

static bool menu_command(int code, int mods) {
    switch (mods) {
        case kShiftMod: con.line("SHIFT"); break;
        case kCtrlMod: con.line("CTRL"); break;
        case kAltMod: con.line("ALT"); break;
        default: mods = 0; break;
    }
    for (auto table : menu_tables())
        for (const MenuBinding& b : table)
            if (b.code == code) return run_guarded([&] { return run_menu_binding(b, MenuContext{code, mods}); });
    con.line("default");
    return false;
}

bool run_menu_command(int code, int mods) {
    const bool redraw = menu_command(code, mods);
    publish_play_model();  // the entry's edit reaches live playback
    return redraw;
}

void menu_select(int code) {
    if (view_state.answer_wait) return;  // a menu opened while a dialogue waits chooses nothing
    if (run_menu_command(code, pointer_modifiers())) glutPostRedisplay();
    end_answer_wait();
    con.flush();
}
