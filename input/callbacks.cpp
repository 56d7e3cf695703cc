// Registration of every input callback with the window system.
#include "input/callbacks.h"

#include <GL/freeglut.h>

#include "input/keyboard.h"
#include "input/menu.h"
#include "input/mouse.h"
#include "input/sound_hooks.h"

void install_input_callbacks() {
    glutKeyboardFunc(key);
    glutSpecialFunc(special);
    glutMouseFunc(mouse);
    glutMotionFunc(pmotion);
    install_sound_hooks();
    glutMenu();
    glutAttachMenu(GLUT_RIGHT_BUTTON);
}
