// Keys that change what is drawn: axes, help and information blocks, staff and clefs, amplitude shading, point
// size, the shift directions of direct manipulation, and F2's console panel.
#include <GL/freeglut.h>

#include "core/selection_state.h"
#include "core/settings.h"
#include "input/key_table.h"
#include "view/view_state.h"
#include "view/window.h"

namespace {

bool toggle_coord(const KeyEvent&) {
    coord = !coord;
    return true;
}
bool toggle_help(const KeyEvent&) {
    gShowHelp = !gShowHelp;
    return true;
}
bool toggle_info(const KeyEvent&) {
    gShowInfo = !gShowInfo;
    return true;
}
bool toggle_staff(const KeyEvent&) {
    gShowStaff = !gShowStaff;
    return true;
}
// Clefs exist only on the logarithmic axis.
bool toggle_clef(const KeyEvent&) {
    if (!logpos) return false;
    gShowClef = !gShowClef;
    return true;
}
bool toggle_shading(const KeyEvent&) {
    ashade = !ashade;
    return true;
}
bool smaller_points(const KeyEvent&) {
    if (!editing_mode()) return false;
    if (ptsize > 1) --ptsize;
    return true;
}
bool larger_points(const KeyEvent&) {
    if (!editing_mode()) return false;
    if (ptsize < 4) ++ptsize;
    return true;
}
// At least one shift direction always stays on: each toggles only while the other is on.
bool toggle_x(const KeyEvent&) {
    if (Y != 1) return false;
    X = !X;
    return true;
}
bool toggle_y(const KeyEvent&) {
    if (X != 1) return false;
    Y = !Y;
    return true;
}

constexpr KeyBinding kViewKeys[] = {
    {'c', kAnyMods, toggle_coord, kNoStep},
    {'h', kAnyMods, toggle_help, kNoStep},
    {'i', kAnyMods, toggle_info, kNoStep},
    {'s', kAnyMods, toggle_staff, kNoStep},
    {'S', kAnyMods, toggle_clef, kNoStep},
    {'<', kAnyMods, smaller_points, kNoStep},
    {'>', kAnyMods, larger_points, kNoStep},
    {'x', kAnyMods, toggle_x, kNoStep},
    {'y', kAnyMods, toggle_y, kNoStep},
    {'e', kAnyMods, toggle_shading, kNoStep},
};

}  // namespace

std::span<const KeyBinding> view_keys() { return kViewKeys; }

namespace {
bool console_panel(const KeyEvent&) {
    toggle_console_panel();
    return false;
}
constexpr KeyBinding kPanelKeys[] = {
    {GLUT_KEY_F2, kAnyMods, console_panel, kNoStep},
};
}  // namespace

std::span<const KeyBinding> panel_keys() { return kPanelKeys; }
