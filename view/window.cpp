// The GLUT window: creation, the display and reshape callbacks, and the event loop.
#include "view/window.h"

#include "core/play_display.h"

#include <GL/freeglut.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include "core/console.h"
#include "core/document_state.h"
#include "core/settings.h"
#include "core/terminal_input.h"
#include "view/camera.h"
#include "view/gl_draw.h"
#include "view/overlay.h"
#include "view/scene.h"
#include "view/window_size.h"

namespace {

// Whether create_window has run: commands also run headless (tests), where there is no title to set.
bool window_open = false;
int main_window = 0;  // its GLUT id

// The frame's lists keep their storage from one frame to the next. While a dialogue waits the scene and the
// overlay stay those of the last frame drawn before the command, and only the dialogue's list is built anew.
DrawList scene_list;
DrawList overlay_list;
DrawList dialogue_list;
bool scene_built = false;  // scene_list holds a frame

std::string shown_title;        // what the window's title is now
bool close_requested = false;   // the window manager asked to close while a dialogue waited
int cancels_given = 0;          // cancel answers given for that close
void (*idle_function)() = nullptr;

// The title for the file being edited and the program's state.
std::string wanted_title() {
    std::string t = title.empty() ? std::string("LumenTrove") : title;
    if (table_has_unsaved_changes()) t += " (changed)";
    if (view_state.answer_wait) t += " (waiting for an answer)";
    return t;
}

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
    if (!view_state.answer_wait || !scene_built) {
        build_scene(scene_list, cursor, cam);
        scene_built = true;
    }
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
    glDisable(GL_DEPTH_TEST);  // the overlay lies on top of the scene
    if (!view_state.answer_wait || overlay_list.runs.empty()) {
        overlay_list.clear();
        build_table_overlay(overlay_list, w, h);
    }
    draw_list(overlay_list);
    dialogue_list.clear();
    build_dialogue_overlay(dialogue_list, w, h);
    draw_list(dialogue_list);
    glEnable(GL_DEPTH_TEST);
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

namespace {
// freeglut destroys the window itself when a close message reaches it before the event loop has taken it off
// the queue (it can arrive while freeglut reads its events): without a window the program ends, as Quit does.
void window_closed() {
    window_open = false;
    if (on_window_gone) on_window_gone();
    con.line("Lumentrove QUIT");
    if (release_audio_midi) release_audio_midi();
    con.flush();
    std::exit(0);
}
}  // namespace

void create_window(const char* program_name) {
    int argc = 1;
    char name[256] = {0};
    std::snprintf(name, sizeof name, "%s", program_name);
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    // The close button's message is taken off the queue before freeglut sees it (run_event_loop); one that
    // reaches freeglut all the same ends the program through window_closed.
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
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
    answer_from_window = window_answer;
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
    glutCloseFunc(window_closed);
    tCallbackReg = 0;
}

void set_window_title(const char* text) {
    if (text != title.c_str()) title = text;
    refresh_window_title();
}

void refresh_window_title() {
    if (!window_open) return;
    std::string t = wanted_title();
    if (t == shown_title) return;
    glutSetWindow(main_window);
    glutSetWindowTitle(t.c_str());
    shown_title = std::move(t);
}

void show_answer_wait(const std::string& prompt) {
    if (!window_open) return;
    const std::string& command = con.dialogue_command();
    if (view_state.answer_wait && view_state.answer_prompt == prompt && view_state.answer_command == command)
        return;  // already on the screen
    if (!view_state.answer_wait) {
        view_state.answer_line = AnswerLine{};
        view_state.answer_sent.reset();
    }
    view_state.answer_wait = 1;
    view_state.answer_prompt = prompt;
    view_state.answer_command = command;
    refresh_window_title();
    glutSetWindow(main_window);
    glutPostRedisplay();
}

void end_answer_wait() {
    con.begin_command();
    if (!view_state.answer_wait) return;
    view_state.answer_wait = 0;
    view_state.answer_prompt.clear();
    view_state.answer_command.clear();
    view_state.answer_line = AnswerLine{};
    view_state.answer_sent.reset();
    if (!window_open) return;
    refresh_window_title();
    glutPostRedisplay();
}

void answer_key(unsigned char k) {
    AnswerLine& line = view_state.answer_line;
    switch (answer_char(line, k, con.reading_file_name())) {
        case AnswerKey::send:
            view_state.answer_sent = line.text;
            line = AnswerLine{};
            break;
        case AnswerKey::cancel:
            view_state.answer_sent = "-c";
            line = AnswerLine{};
            break;
        case AnswerKey::edited: break;
        case AnswerKey::ignored: return;
    }
    glutPostRedisplay();
}

void answer_special_key(int k) {
    if (answer_special(view_state.answer_line, k) == AnswerKey::edited) glutPostRedisplay();
}

void toggle_console_panel() {
    view_state.show_console = !view_state.show_console;
    if (window_open) glutPostRedisplay();
}

bool (*wait_window_events)(int wait_ms) = nullptr;
void (*on_window_close)() = nullptr;
void (*on_window_gone)() = nullptr;

std::optional<std::string> window_answer(int wait_ms) {
    if (!close_requested && wait_window_events && wait_window_events(wait_ms)) {
        close_requested = true;
        cancels_given = 0;
    }
    if (close_requested) {
        // A dialogue that asks again after a cancel is given at most a few more before the end of input.
        constexpr int kCancels = 50;
        if (cancels_given++ < kCancels) {
            con.echo_answer("-c");
            return std::string("-c");
        }
        return std::nullopt;
    }
    glutMainLoopEvent();
    refresh_window_title();
    if (!view_state.answer_sent) return std::nullopt;
    std::string answer = std::move(*view_state.answer_sent);
    view_state.answer_sent.reset();
    return answer;
}

void set_idle_function(void (*f)()) { idle_function = f; }

void (*before_event_loop)() = nullptr;

void run_event_loop() {
    if (before_event_loop) before_event_loop();
    con.flush();
    for (;;) {
        // With an idle task the loop never waits; otherwise it sleeps until the window system has an event or
        // the next timer may be due.
        constexpr int kWaitMs = 10;
        bool closing = wait_window_events && wait_window_events(idle_function ? 0 : kWaitMs);
        if (closing || close_requested) {
            close_requested = false;
            if (on_window_close) on_window_close();
        }
        glutMainLoopEvent();
        refresh_window_title();
        if (idle_function) idle_function();
    }
}
