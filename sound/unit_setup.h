// The set-up of one output unit, shared by the two live generators and the float-buffer player.
#pragma once

#include "sound/output_unit.h"

// Output sample rate (Hz). Read from the default output device when the live tone units are created and never
// changed afterwards; tests and headless runs set it themselves.
extern double R;

// What each failed step of a set-up prints, in the order of the steps.
struct UnitSetupMessages {
    const char* instance;
    const char* callback;
    const char* rate;
    const char* format;
    const char* initialize;
};

// Finds the output, makes the unit named `name` with `proc` and `context`, reads the device's rate into `R`, sets
// the stream format and opens the stream. A failed step ends the program with its message; without an output
// device, or when the server does not answer, sound is off, `unit` stays null and false is returned.
bool set_up_output_unit(OutputUnit*& unit, const char* name, RenderProc proc, void* context,
                        const UnitSetupMessages& m);
