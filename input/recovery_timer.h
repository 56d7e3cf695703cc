// The window thread's share of recovery copies: the timer that keeps the copy, and the end by a signal.
#pragma once

// With recovery on, every fifth of a second between commands: keeps the recovery copy (recovery_tick); an ending
// signal that found unsaved changes waits for it, and it brings the copy up to date, names it on stderr and lets
// the program end; so it does when the window is gone without a question. Once, after the window exists.
void start_recovery_timer();
// One turn of the timer without the window system (tests).
void run_recovery_timer_turn();
