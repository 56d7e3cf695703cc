// The one check of every sound and MIDI set-up call.
#pragma once

#include "audio/output_unit.h"

// A failed status ends the program with exit status 1 after "Error: <operation> (<server's text, type>)".
void CheckError(const UnitStatus& status, const char* operation);
// Ends the program with exit status -1 after "can't get output unit" unless an output device exists.
void require_output_unit();

// What each set-up step says when it fails; the generators and the player word them differently.
struct UnitSetupMessages {
    const char* instance;  // a new unit
    const char* callback;  // the render callback
    const char* rate;      // reading the device's rate
    const char* format;    // the mono float format
    const char* start;     // opening the stream
};
// Sets up one output unit in the order every unit uses (an output device, a new unit named `stream`, the
// callback with its context, R from the device, the format, the stream); a failing step ends the program.
void set_up_output_unit(OutputUnit*& unit, const char* stream, RenderProc proc, void* context,
                        const UnitSetupMessages& says);
