// The key table: which command a key with its modifiers runs. Each family of commands keeps its own table in
// its own file; the keyboard callbacks search them in turn.
#pragma once

#include <span>
#include <string>

#include "input/command_steps.h"

// Modifier values as the window system reports them; a binding matches one exact value (Shift+Alt is not Alt).
constexpr int kShiftMod = 1;
constexpr int kCtrlMod = 2;
constexpr int kAltMod = 4;
constexpr int kShiftAltMod = kShiftMod | kAltMod;
constexpr int kShiftCtrlMod = kShiftMod | kCtrlMod;
constexpr int kAnyMods = -1;  // matches every modifier value not bound more exactly for the same key

// One key press as the commands see it: key code, modifiers and the pointer position (window pixels).
struct KeyEvent {
    int key = 0;
    int mods = 0;
    int x = 0, y = 0;
};

// A command returns whether it asks for a redisplay.
using KeyCommand = bool (*)(const KeyEvent&);

struct KeyBinding {
    int key;          // character code, or the special-key code in the special-key tables
    int mods;         // exact modifier value, or kAnyMods
    KeyCommand run;
    const char* step = nullptr;  // name of its undo step; null: the key's own name (key_name); kNoStep: none
    StepReach reach = StepReach::noted;  // the command notes each partial before writing it (table: copies it all)
};

// The tables of each family (one file each). Ordinary characters:
std::span<const KeyBinding> view_keys();       // view toggles and point size
std::span<const KeyBinding> selection_keys();  // selection commands
std::span<const KeyBinding> level_keys();      // amplitude steps, step sizes and the threshold
std::span<const KeyBinding> misc_keys();       // shell escape, verbose output, Delete variants, the rest
std::span<const KeyBinding> playback_keys();   // player, renders to play, live gain, MIDI, zone playback
std::span<const KeyBinding> history_keys();    // undo and redo
std::span<const KeyBinding> open_keys();       // Ctrl+O: Open...
// Special keys (arrows):
std::span<const KeyBinding> arrow_keys();
std::span<const KeyBinding> file_keys();      // PageDown and PageUp: the next and previous file of the list
std::span<const KeyBinding> panel_keys();     // F2: the console panel

// The binding for a key among the tables: an exact modifier match first, else the key's kAnyMods binding;
// null when there is none. An upper-case letter without a binding of its own falls back to the lower case.
const KeyBinding* find_key_binding(std::span<const std::span<const KeyBinding>> tables, int key, int mods);
// A key as users name it, with its modifiers: "Alt+7", "Shift+Delete", "Ctrl+Up"; special keys when special.
std::string key_name(int key, int mods, bool special);
// Runs the binding's command for the key event as one undo step (unless the binding records none).
bool run_key_binding(const KeyBinding& b, const KeyEvent& e, bool special);
