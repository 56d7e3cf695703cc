// Opening the analysis file, recognising its type and running the matching reader.
#pragma once

#include "formats/tokens.h"

// A reader for one file type: fills the table from the words; returns 0, or on failure (after printing its own
// message) the status the program ends with. For unrecognised files any nonzero value leads to the closing
// dialogue.
using Reader = int (*)(const TokenStream& ts);

// Opens afname (or the default "partials.pt" when none was given), says what kind of analysis it holds and runs
// its reader, or offers the interactive reader for a file of no known kind. Ends the program with the dialogue
// and status the case calls for when it cannot go on: a file that cannot be opened or is not a regular file,
// a refused reading, a failed reader, or a file larger than memory can hold (status 1).
void load_analysis();
