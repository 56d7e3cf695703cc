// The program window: creation, the scene and overlay drawing, and the reshape and display callbacks.
#pragma once

#include <string>

#include "view/view_state.h"

// After sound is set up: initialises GLUT with only the program name, creates the window, prints the graphics
// lines, initialises the scene and registers the window callbacks.
void create_window(const char* program_name);
// Sets the window title (once a table is loaded); nothing without a window.
void set_window_title(const char* text);
// While a console dialogue waits on the terminal: the overlay line and the window title say so, drawn at once
// (the event loop is held until the answer). Installed as the console's answer-wait hook; nothing without a
// window.
void show_answer_wait(const std::string& prompt);
// After each command: a waiting line shown is taken away (title restored, redisplay asked for); the console
// starts the next command afresh.
void end_answer_wait();
// Runs once just before the event loop when set; the program leaves it empty (test tools set state here).
extern void (*before_event_loop)();
// Enters the window system's event loop; never returns.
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
