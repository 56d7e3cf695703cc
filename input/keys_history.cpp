// Undo and redo keys: Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo (the window system sends them as the control
// characters of Z and Y).
#include "input/command_steps.h"
#include "input/key_table.h"

namespace {

constexpr int kCtrlZ = 'z' & 0x1f;  // 26
constexpr int kCtrlY = 'y' & 0x1f;  // 25

bool undo_key(const KeyEvent&) { return undo_command(); }
bool redo_key(const KeyEvent&) { return redo_command(); }

constexpr KeyBinding kHistoryKeys[] = {
    {kCtrlZ, kCtrlMod, undo_key, kNoStep},
    {kCtrlZ, kShiftCtrlMod, redo_key, kNoStep},
    {kCtrlY, kCtrlMod, redo_key, kNoStep},
};

}  // namespace

std::span<const KeyBinding> history_keys() { return kHistoryKeys; }
