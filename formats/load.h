// Opening the analysis file, recognising its type and running the matching reader.
#pragma once

// Opens afname (or the default "partials.pt" when none was given), says what kind of analysis it holds and runs
// its reader, or offers the interactive reader for a file of no known kind. Ends the program with the dialogue
// and status the case calls for when it cannot go on: a file that cannot be opened or is not a regular file, a
// refused reading or a failed reader; a file larger than memory can hold ends it with a line and status 1.
void load_analysis();
