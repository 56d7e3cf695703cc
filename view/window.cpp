// The GLUT window: creation, the display and reshape callbacks, and the event loop.
#include "view/window.h"

#include "core/play_display.h"

#include <GL/freeglut.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include "core/console.h"
#include "core/settings.h"
#include "view/camera.h"
#include "view/gl_draw.h"
#include "view/overlay.h"
#include "view/scene.h"
#include "view/window_size.h"

namespace {

// Whether create_window has run: commands also run headless (tests), where there is no title to set.
bool window_open = false;
int main_window = 0;  // its GLUT id

// The frame's lists keep their storage from one frame to the next.
DrawList scene_list;
DrawList overlay_list;

}  // namespace

void initialize() {
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    glFrontFace(GL_CCW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor3f(1, 1, 1);
    glClearColor(0, 0, 0.1f, 1);
    reset_camera();
    glPolygonOffset(1, 1);
}

void reshape(int w, int h) {
    glViewport(0, 0, w, h);
    apply_window_size(w, h);
    glutPostRedisplay();
}

void show_partials(const float cursor[3], Camera cam) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    build_scene(scene_list, cursor, cam);
    draw_list(scene_list);
}

void drawGLText(int w, int h) {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLint matrix_mode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &matrix_mode);
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Window pixels with y growing downwards.
    glScalef(2.0f / static_cast<float>(w), -2.0f / static_cast<float>(h), 1);
    glTranslatef(-static_cast<float>(w) / 2, -static_cast<float>(h) / 2, 0);
    glDisable(GL_LIGHTING);
    build_overlay(overlay_list, w, h);
    draw_list(overlay_list);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(matrix_mode));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

void maindisplay() {
    // The camera code computes the frame's matrices and plot corners; GL draws with exactly those, so the mouse
    // conversions, which read them between frames, agree with what is on the screen.
    compute_frame();
    const std::array<int, 4> viewport = frame_viewport(gCamera);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(projmatrix);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(mvmatrix);

    glClearColor(0, 0, 0.1f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    show_partials(tuplet, gCamera);

    drawGLText(gCamera.width, gCamera.height);
    glutSwapBuffers();
}

void timerCB(int /*value*/) {
    if (!midi) {
        tCallbackReg = 0;
        return;
    }
    // MIDI moves the live cursor on its own thread; the window takes the latest position here.
    const float u = gPlayDisplay.cursor_u.exchange(-1, std::memory_order_relaxed);
    if (u >= 0) tfsquare[0] = tfsquare[1] = u;
    glutPostRedisplay();
    glutTimerFunc(100, timerCB, 100);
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
    const WindowSize size = start_window_size(std::getenv(kWindowSizeVariable), glutGet(GLUT_SCREEN_WIDTH),
                                              glutGet(GLUT_SCREEN_HEIGHT));
    thewidth = size.width;
    theheight = size.height;
    glutInitWindowSize(thewidth, theheight);
    main_window = glutCreateWindow("LumenTrove");
    window_open = true;
    on_answer_wait = show_answer_wait;
    con.line("Initializing graphics:");
    con.printf("        (overlay visuals %s\n\n", glutLayerGet(GLUT_OVERLAY_POSSIBLE) ? "possible)" : "not possible)");
    GLint planes = 0;
    glGetIntegerv(GL_MAX_CLIP_PLANES, &planes);
    con.printf("max clip planes = %d\n", planes);
    gCamera.width = thewidth;
    gCamera.height = theheight;
    initialize();
    glutReshapeFunc(reshape);
    glutDisplayFunc(maindisplay);
    tCallbackReg = 0;
}

void set_window_title(const char* text) {
    if (window_open) glutSetWindowTitle(text);
}

namespace {
// The title the window has when no dialogue waits.
std::string usual_title() { return title.empty() ? std::string("LumenTrove") : title; }
}  // namespace

void show_answer_wait(const std::string& prompt) {
    if (!window_open) return;
    if (view_state.answer_wait && view_state.answer_prompt == prompt) return;  // already on the screen
    view_state.answer_wait = 1;
    view_state.answer_prompt = prompt;
    glutSetWindow(main_window);
    glutSetWindowTitle((usual_title() + " (answer on the terminal)").c_str());
    maindisplay();
    glFinish();
}

void end_answer_wait() {
    con.begin_command();
    if (!view_state.answer_wait) return;
    view_state.answer_wait = 0;
    view_state.answer_prompt.clear();
    if (!window_open) return;
    glutSetWindowTitle(usual_title().c_str());
    glutPostRedisplay();
}

void (*before_event_loop)() = nullptr;

void run_event_loop() {
    if (before_event_loop) before_event_loop();
    con.flush();
    glutMainLoop();
    std::exit(0);
}
