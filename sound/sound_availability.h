// The one check of every sound and MIDI set-up call, and whether this run has sound at all.
#pragma once

#include "sound/output_unit.h"

// A failed status ends the program with exit status 1 after "Error: <operation> (<server's text, type>)", except
// a server that did not answer in time: then sound is turned off for the run (said once) and false returned.
bool CheckError(const UnitStatus& status, const char* operation);
// True when an output device exists; otherwise, the first time, says "can't get output unit: <what was tried>;
// sound is off", and the program goes on without sound.
bool require_output_unit();
// A run that never opens sound (a script): sound is off without looking for a device, and the play commands
// refuse with `refusal`. Null puts sound back as start-up finds it (tests).
void run_without_sound(const char* refusal);
// Play commands ask first: false, after "No audio output: sound is off", when there is no sound.
bool sound_or_report();
