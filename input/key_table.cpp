// Searching the key tables.
#include "input/key_table.h"

#include <cctype>

namespace {

const KeyBinding* find_exact(std::span<const std::span<const KeyBinding>> tables, int key, int mods) {
    const KeyBinding* any = nullptr;
    for (auto table : tables)
        for (const KeyBinding& b : table) {
            if (b.key != key) continue;
            if (b.mods == mods) return &b;
            // Held back rather than returned, because a later table may still bind this exact
            // modifier value; among several kAnyMods bindings the first in table order wins.
            if (b.mods == kAnyMods && !any) any = &b;
        }
    return any;
}

}  // namespace

const KeyBinding* find_key_binding(std::span<const std::span<const KeyBinding>> tables, int key, int mods) {
    if (const KeyBinding* b = find_exact(tables, key, mods)) return b;
    // The modifiers pass unchanged, so with Shift held the lower-case binding must accept Shift or
    // be kAnyMods.
    if (key >= 'A' && key <= 'Z') return find_exact(tables, std::tolower(key), mods);
    return nullptr;
}

std::string key_name(int key, int mods, bool special) {
    std::string name;
    if (mods > 0) {
        if (mods & kShiftMod) name += "Shift+";
        if (mods & kCtrlMod) name += "Ctrl+";
        if (mods & kAltMod) name += "Alt+";
    }
    if (special) {
        static const char* const arrows[] = {"Left", "Up", "Right", "Down"};
        if (key >= 100 && key <= 103) return name + arrows[key - 100];
        if (key == 104) return name + "PageUp";
        if (key == 105) return name + "PageDown";
        return name + "special key " + std::to_string(key);
    }
    switch (key) {
        case 127: return name + "Delete";
        case 27: return name + "Escape";
        case ' ': return name + "Space";
        case '\r': return name + "Return";
        default: break;
    }
    // Control characters map back to their letters: Ctrl+Z arrives as 26, and 26 + 65 - 1 is 90,
    // 'Z'. Return (13) and Escape (27) also lie below 32, so the switch has to catch them first.
    if (key > 0 && key < 32) return name + static_cast<char>(key + 'A' - 1);
    return name + static_cast<char>(key);
}

bool run_key_binding(const KeyBinding& b, const KeyEvent& e, bool special) {
    // Compares addresses, not text: only a binding that names kNoStep itself runs unrecorded.
    if (b.step == kNoStep) return b.run(e);
    std::string name = b.step ? std::string(b.step) : key_name(e.key, e.mods, special);
    return run_as_step(name.c_str(), b.reach, [&] { return b.run(e); });
}
