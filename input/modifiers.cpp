// The one file that talks to X11 directly.
#include "input/modifiers.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include "input/key_table.h"

// With no current GLX context there is no display to ask, and a failed query gives 0 too.
int pointer_modifiers() {
    Display* display = glXGetCurrentDisplay();
    if (!display) return 0;
    Window root = 0, child = 0;
    int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &root_x, &root_y, &win_x, &win_y, &mask))
        return 0;
    // The X mask bits are translated one by one, so Shift with Ctrl gives 1 + 2 = 3.
    int mods = 0;
    if (mask & ShiftMask) mods |= kShiftMod;
    if (mask & ControlMask) mods |= kCtrlMod;
    if (mask & Mod1Mask) mods |= kAltMod;
    return mods;
}
