// Start-up: the command line, the banner, evaluation of the loaded table, and the shell escape.
#pragma once

#include <string>

#include "core/sysinfo.h"

void usage();
void credits();
// The banner: program name in red, version, host system and processor.
void mtitle(const CpuInfo& info, const char* version_text);

// Sets the defaults, echoes the arguments, and reads the file name and option letters from the command line (or
// asks for a file name when there is none).
// Ends the program (status 0) after the usage or the acknowledgements.
void read_command_line(int argc, char** argv);
// Queries the processor and prints the banner (the brand and core count first, in debug mode).
void print_banner();
// Evaluates the table a reader filled: ranges, evaluation records, candidate lists, times, pitches, phases and
// log-frequencies. Ends the program (status -1) when the table is empty.
void evaluate_table();
// Prints "Current working folder is:" and the folder.
void print_working_folder();

// Rewrites the answer to a shell path; returns 1 when a shell was chosen, 0 when cancelled.
int setshell(std::string& answer);
// Runs the shell and waits for it.
void shell(const std::string& path);
// The shell-escape dialogue of the Escape key.
void shell_escape();
