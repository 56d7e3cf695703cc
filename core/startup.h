// Start-up: the command line, the banner, evaluation of the loaded table, and the shell escape.
#pragma once

#include <string>

#include "core/sysinfo.h"

void usage();
void credits();
// "Lumentrove <version>", the line --version prints.
void print_version();
// The banner: program name in red, version, host system and processor.
void mtitle(const CpuInfo& info, const char* version_text);

// The start of start-up: defaults, the argument echo, then the command line or the file-name prompt.
// Ends the program (status 0) after the usage, the acknowledgements or the version.
void read_command_line(int argc, char** argv);
// The processor record and the banner.
void print_banner();
// Evaluates the table after a reader; ends the program (status -1) when it is empty.
void evaluate_table();
// Prints "Current working folder is:" and the folder, after the table is evaluated.
void print_working_folder();

// Rewrites the answer to a shell path; returns 1 when a shell was chosen, 0 when cancelled (after "Shell
// operation cancelled..."): by the cancel word "-c", an empty answer, or an answer with an 'n' and no shell name.
int setshell(std::string& answer);
// Runs the shell and waits for it.
void shell(const std::string& path);
// The shell-escape dialogue of the Escape key.
void shell_escape();
