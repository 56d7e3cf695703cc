// The program window: creation, and the reshape and display callbacks.
#pragma once

// Start-up steps 13 and 14: initialises GLUT with only the program name, creates the window, prints the graphics
// lines, initialises the scene and registers the callbacks.
void create_window(const char* program_name);
// Sets the window title (start-up step 15).
void set_window_title(const char* text);
// Enters the window system's event loop; never returns.
[[noreturn]] void run_event_loop();

void reshape(int w, int h);
void maindisplay();
void initialize();
