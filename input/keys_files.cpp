// Keys that open another analysis: Ctrl+O (Open...), PageDown and PageUp (the next and previous file of the
// command line's list).
#include <GL/freeglut.h>

#include "input/key_table.h"
#include "input/open_file.h"

namespace {

constexpr int kCtrlO = 15;  // the control character Ctrl+O types

bool open_key(const KeyEvent&) { return open_command(); }
bool next_file_key(const KeyEvent&) { return step_file_command(1); }
bool previous_file_key(const KeyEvent&) { return step_file_command(-1); }

constexpr KeyBinding kOpenKeys[] = {
    {kCtrlO, kCtrlMod, open_key, kNoStep},
};

constexpr KeyBinding kFileKeys[] = {
    {GLUT_KEY_PAGE_DOWN, kAnyMods, next_file_key, kNoStep},
    {GLUT_KEY_PAGE_UP, kAnyMods, previous_file_key, kNoStep},
};

}  // namespace

std::span<const KeyBinding> open_keys() { return kOpenKeys; }
std::span<const KeyBinding> file_keys() { return kFileKeys; }
