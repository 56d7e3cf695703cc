// Running a script: each line becomes the program's own command, its dialogue answered from the line.
#pragma once

#include <iosfwd>
#include <string>

#include "input/script_line.h"

// Runs one line on the loaded table, the console's text going where the console's output goes. Returns an empty text when the command ran, or why it failed: its refusal,
// a cancelled dialogue, a dialogue that asked for more answers than the line gives, a file not written.
std::string run_script_line(const ScriptLine& line);

// Runs the lines of `script` one after another. Returns 0 after the last, or 1 at the first line that fails,
// after "NAME:LINE: <why>" on standard error (`name` is how the script was named).
int run_script(std::istream& script, const std::string& name);
