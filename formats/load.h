// Opening the analysis file, recognising its type and running the matching reader.
#pragma once

#include "formats/tokens.h"

// A reader for one file type: fills the table from the words; returns 0, or on failure (after printing its own
// message) the status the program ends with. For unrecognised files any nonzero value leads to the closing
// dialogue.
using Reader = int (*)(const TokenStream& ts);

// Installs the reader for a type code (0..5), or for unrecognised files (-1, the interactive reader).
void set_reader(int type, Reader reader);

// Start-up steps 7 to 9: opens afname (or the default "partials.pt"), reports what it is, runs its reader.
// Ends the program with the dialogue and status the case calls for when it cannot go on.
void load_analysis();
