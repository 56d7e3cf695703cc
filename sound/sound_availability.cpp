// Set-up failures of sound and MIDI end the program with the operation that failed and the server's reason; a
// missing or silent audio server only turns sound off.
#include "sound/sound_availability.h"

#include <string>

#include "core/console.h"

namespace {
bool gSoundOff = false;  // window thread: decided during set-up, read by the play commands
std::string gOffRefusal;  // what the play commands say when the run was started without sound; empty otherwise

void turn_sound_off(const std::string& why) {
    if (gSoundOff) return;
    gSoundOff = true;
    con.printf("can't get output unit: %s; sound is off\n", why.c_str());
}
}  // namespace

bool CheckError(const UnitStatus& status, const char* operation) {
    if (status) return true;
    if (status.code == kUnitTimedOut) {
        turn_sound_off(status.text);
        return false;
    }
    con.printf("Error: %s (%s)\n", operation, status.text.c_str());
    leave(1);
    return false;
}

bool require_output_unit() {
    if (gSoundOff) return false;
    if (find_output_unit()) return true;
    turn_sound_off(output_search_report());
    return false;
}

void run_without_sound(const char* refusal) {
    gSoundOff = refusal != nullptr;
    gOffRefusal = refusal ? refusal : "";
}

bool sound_or_report() {
    if (!gSoundOff) return true;
    if (!gOffRefusal.empty()) con.refuse(gOffRefusal);
    else con.line("No audio output: sound is off");
    return false;
}
