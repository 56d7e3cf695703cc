// The menu's command tables: each family of menu commands keeps its table in its own file.
#pragma once

#include <span>

#include "input/command_steps.h"

// One menu selection as a command sees it: the item code and the modifier value (0, Shift 1, Ctrl 2, Alt 4;
// combinations arrive as 0).
struct MenuContext {
    int code = 0;
    int mods = 0;
};

// A command returns whether it asks for a redraw.
using MenuCommand = bool (*)(const MenuContext&);

struct MenuBinding {
    int code;
    MenuCommand run;
    const char* step = nullptr;  // name of its undo step; null: "Menu entry <code>"; kNoStep: none
    StepReach reach = StepReach::noted;  // the command notes each partial before writing it (table: copies it all)
};

std::span<const MenuBinding> view_menu_commands();  // title, View, Select (but Pick...), Quit
std::span<const MenuBinding> edit_menu_commands();  // Split, Join, Remove, Extend, Merge
std::span<const MenuBinding> export_menu_commands();  // Partials, Cmix, SPEAR and SDIF exports
std::span<const MenuBinding> process_menu_commands();  // fades, shifts, scale, mirror, retro, envelope
std::span<const MenuBinding> generate_menu_commands();  // replicate, harmonics, arbitrary, Pick...
std::span<const MenuBinding> sound_menu_commands();  // Synth and Play

// Save (ask_name false: to the name last saved to, asking for one the first time) or Save As, with the header
// line the menu entries and Ctrl+S print. Returns whether a redraw is due (never).
bool run_save(bool ask_name);
