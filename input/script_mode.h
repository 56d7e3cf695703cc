// Runs without a window: a script on an analysis (FILE --run SCRIPT), and the convert, render and info jobs.
#pragma once

// True when the command line asks for a run without a window.
bool runs_without_window(int argc, char** argv);
// Reads the analysis as start-up does, runs the script or job with no window, no GL and no sound, and returns
// the exit status: 0 when every line ran, 1 at the first that failed or a file that cannot be read, 2 for a
// command line it cannot use. Never writes a recovery copy or any other file of its own.
int run_without_window(int argc, char** argv);
