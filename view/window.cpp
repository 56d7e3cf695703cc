// The GLUT window: creation, callbacks and the event loop.
#include "view/window.h"

#include <GL/freeglut.h>

#include <cmath>

#include "core/console.h"
#include "core/settings.h"

void initialize() {
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    glFrontFace(GL_CCW);
    glEnable(GL_MAP2_VERTEX_3);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor3f(1, 1, 1);
    glClearColor(0, 0, 0.1f, 1);
    glPolygonOffset(1, 1);
}

void reshape(int w, int h) {
    glViewport(0, 0, w, h);
    double d = std::sqrt((h / 450.0) * (h / 450.0) + (w / 450.0) * (w / 450.0)) * zoom;
    ptsize = d > 8 ? 4 : d > 5.5 ? 3 : d > 4 ? 2 : 1;
    thewidth = w;
    theheight = h;
    glutPostRedisplay();
}

void maindisplay() {
    glClearColor(0, 0, 0.1f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
}

void create_window(const char* program_name) {
    int argc = 1;
    char name[256] = {0};
    std::snprintf(name, sizeof name, "%s", program_name);
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_EXIT);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowPosition(200, 50);
    glutInitWindowSize(thewidth, theheight);
    glutCreateWindow("LumenTrove");
    con.line("Initializing graphics:");
    con.printf("        (overlay visuals %s\n\n", glutLayerGet(GLUT_OVERLAY_POSSIBLE) ? "possible)" : "not possible)");
    GLint planes = 0;
    glGetIntegerv(GL_MAX_CLIP_PLANES, &planes);
    con.printf("max clip planes = %d\n", planes);
    initialize();
    glutReshapeFunc(reshape);
    glutDisplayFunc(maindisplay);
}

void set_window_title(const char* text) { glutSetWindowTitle(text); }

void run_event_loop() {
    con.flush();
    glutMainLoop();
    std::exit(0);
}
