// Opening the analysis file, recognising its type and running the matching reader.
#pragma once

#include <string>

// Opens afname (or the default "partials.pt" when none was given), says what kind of analysis it holds and runs
// its reader, or offers the interactive reader for a file of no known kind. Ends the program with the dialogue
// and status the case calls for when it cannot go on: a file that cannot be opened or is not a regular file, a
// refused reading or a failed reader; a file larger than memory can hold ends it with a line and status 1.
void load_analysis();

// The same reading for a command, into the running program: the file `name` (becoming afname), with the same
// recognition, readers, dialogues and lines as at start-up, then the table's evaluation. Never ends the program:
// what would end it at start-up is refused (con.refuse) and the table, its ranges and afname are put back as
// they were; so is the table when memory runs out. Returns whether the new table is in place.
bool read_analysis_in_place(const std::string& name);
