// Registration of every input callback with the window system.
#include "input/callbacks.h"

#include <GL/freeglut.h>

#include "core/console.h"
#include "input/keyboard.h"
#include "input/menu.h"
#include "input/motion.h"
#include "input/modifiers.h"
#include "input/mouse.h"
#include "input/sound_hooks.h"
#include "view/window.h"

namespace {
// The window manager's close button asks what Quit asks: with unsaved changes the question, else the end.
void close_window() {
    con.line("Closing the window");
    if (run_menu_command(kMenuQuit, 0)) glutPostRedisplay();
    end_answer_wait();
    con.flush();
}
}  // namespace

void install_input_callbacks() {
    glutKeyboardFunc(key);
    glutSpecialFunc(special);
    glutMouseFunc(mouse);
    motion_reaches_window();
    set_motion(pmotion);
    install_sound_hooks();
    glutMenu();
    glutAttachMenu(GLUT_RIGHT_BUTTON);
    wait_window_events = take_close_messages;
    on_window_close = close_window;
}
