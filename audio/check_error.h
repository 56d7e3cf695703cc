// The one check of every sound and MIDI set-up call.
#pragma once

#include "audio/output_unit.h"

// A failed status ends the program with exit status 1 after "Error: <operation> (<server's text, type>)".
void CheckError(const UnitStatus& status, const char* operation);
// Ends the program with exit status -1 after "can't get output unit" unless an output device exists.
void require_output_unit();
