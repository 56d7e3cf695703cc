// Set-up failures of sound and MIDI end the program with the operation that failed and the server's reason.
#include "audio/check_error.h"

#include "audio/audio_state.h"
#include "core/console.h"

void CheckError(const UnitStatus& status, const char* operation) {
    if (status) return;
    con.printf("Error: %s (%s)\n", operation, status.text.c_str());
    leave(1);
}

void require_output_unit() {
    if (find_output_unit()) return;
    con.line("can't get output unit");
    leave(-1);
}

void set_up_output_unit(OutputUnit*& unit, const char* stream, RenderProc proc, void* context,
                        const UnitSetupMessages& says) {
    require_output_unit();
    CheckError(new_output_unit(unit, stream), says.instance);
    CheckError(set_render_callback(*unit, proc, context), says.callback);
    double rate = 0;
    CheckError(get_sample_rate(*unit, rate), says.rate);
    R = rate;
    CheckError(set_mono_float_format(*unit, R), says.format);
    CheckError(initialize_unit(*unit), says.start);
}
