// The program window: creation, the scene and overlay drawing, and the reshape and display callbacks.
#pragma once

#include <optional>
#include <string>

#include "view/view_state.h"

// After sound is set up: initialises GLUT with only the program name, creates the window, prints the graphics
// lines, initialises the scene and registers the window callbacks.
void create_window(const char* program_name);
// Sets the file part of the window title (`title`, once a table is loaded); nothing else without a window.
void set_window_title(const char* text);
// The title as the program's state asks for: `title`, " (changed)" while there are unsaved changes, " (waiting
// for an answer)" while a dialogue waits; set only when it differs from the shown one.
void refresh_window_title();
// While a console dialogue waits: the window shows the command, its question, the answer line and the console
// panel, over the last frame drawn before the command. Installed as the console's answer-wait hook; nothing
// without a window.
void show_answer_wait(const std::string& prompt);
// After each command: a waiting dialogue's lines are taken away (title restored, redisplay asked for); the
// console starts the next command afresh.
void end_answer_wait();
// Keys typed in the window while a dialogue waits: they edit the answer line; Enter sends it, Esc sends the
// cancel answer "-c".
void answer_key(unsigned char k);
void answer_special_key(int k);
// Shows or hides the console panel.
void toggle_console_panel();
// Installed as the console's window-answer hook: runs the window's events once (waiting up to wait_ms for
// one) and returns an answer sent from the answer line. A close message from the window manager cancels the
// dialogue ("-c", then the end of input should the dialogue keep asking) and is acted on after the command.
std::optional<std::string> window_answer(int wait_ms);
// The window system's side the input layer installs: waits up to wait_ms for events, takes the window
// manager's close messages off the queue and returns whether one came.
extern bool (*wait_window_events)(int wait_ms);
// Runs when the window manager asks to close the window (the close button), outside every command.
extern void (*on_window_close)();
// Runs when the window is gone without a question and the program ends (freeglut took the close itself): keeps
// what must not be lost.
extern void (*on_window_gone)();
// The idle task the event loop runs on every turn, or none.
void set_idle_function(void (*f)());
// Runs once just before the event loop when set; the program leaves it empty (test tools set state here).
extern void (*before_event_loop)();
// Enters the program's event loop around the window system's events; never returns.
[[noreturn]] void run_event_loop();

// GL state and the camera defaults, once after the window exists.
void initialize();
// Viewport, point size, camera and window size; asks for a redisplay.
void reshape(int w, int h);
// The whole frame: projection, camera, scene, saved matrices and plot corners, overlay, buffer swap.
void maindisplay();
// Draws the scene, rebuilt from the table, with the cursor mark at `cursor` and the labels scaled for `cam`.
void show_partials(const float cursor[3], Camera cam);
// Draws the overlay for a w x h window.
void drawGLText(int w, int h);
// GLUT timer: while MIDI control is on, asks for a redisplay and re-arms itself for 100 ms; otherwise clears
// tCallbackReg and stops. The key that switches MIDI control on arms it.
void timerCB(int value);
