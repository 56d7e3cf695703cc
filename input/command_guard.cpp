// The guard of the command dispatch.
#include "input/command_guard.h"

#include "core/console.h"

void report_command_out_of_memory() { con.line("Not enough memory for that command; nothing changed"); }
