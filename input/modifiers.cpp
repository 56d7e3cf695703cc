// The one file that talks to X11 directly: the modifier keys held, and the window manager's close message.
#include "input/modifiers.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <poll.h>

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

namespace {

struct CloseAtoms {
    Atom protocols, delete_window;
};

Bool is_close_message(Display*, XEvent* e, XPointer arg) {
    const auto* atoms = reinterpret_cast<const CloseAtoms*>(arg);
    return e->type == ClientMessage && e->xclient.message_type == atoms->protocols && e->xclient.format == 32 &&
           static_cast<Atom>(e->xclient.data.l[0]) == atoms->delete_window;
}

}  // namespace

bool take_close_messages(int wait_ms) {
    Display* display = glXGetCurrentDisplay();
    if (!display) return false;
    static CloseAtoms atoms{XInternAtom(display, "WM_PROTOCOLS", False),
                            XInternAtom(display, "WM_DELETE_WINDOW", False)};
    if (wait_ms > 0 && XPending(display) == 0) {
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, wait_ms);
    }
    // freeglut would destroy the window on this message whatever its close action says; ours asks first.
    bool closed = false;
    XEvent e;
    while (XCheckIfEvent(display, &e, is_close_message, reinterpret_cast<XPointer>(&atoms))) closed = true;
    return closed;
}
