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
            if (b.mods == kAnyMods && !any) any = &b;
        }
    return any;
}

}  // namespace

const KeyBinding* find_key_binding(std::span<const std::span<const KeyBinding>> tables, int key, int mods) {
    if (const KeyBinding* b = find_exact(tables, key, mods)) return b;
    if (key >= 'A' && key <= 'Z') return find_exact(tables, std::tolower(key), mods);
    return nullptr;
}
