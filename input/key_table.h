// The key table: which command a key with its modifiers runs. Each family of commands keeps its own table in
// its own file; the keyboard callbacks search them in turn.
#pragma once

#include <span>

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
};

// The tables of each family (one file each). Ordinary characters:
std::span<const KeyBinding> view_keys();       // view toggles and point size
std::span<const KeyBinding> playback_keys();   // player, renders to play, live gain, MIDI, zone playback
// Special keys (arrows):
std::span<const KeyBinding> arrow_keys();

// The binding for a key among the tables: an exact modifier match first, else the key's kAnyMods binding;
// null when there is none. An upper-case letter without a binding of its own falls back to the lower case.
const KeyBinding* find_key_binding(std::span<const std::span<const KeyBinding>> tables, int key, int mods);
