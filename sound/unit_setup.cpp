// One output unit's set-up, step by step, each step checked.
#include "sound/unit_setup.h"

#include "sound/sound_availability.h"

// Takes one output unit from creation to an open stream, passing each status through CheckError.
// The first failure ends the chain, and R changes only once every step has succeeded.
double R = 44100;

bool set_up_output_unit(OutputUnit*& unit, const char* name, RenderProc proc, void* context,
                        const UnitSetupMessages& m) {
    if (!require_output_unit()) return false;
    double rate = 0;
    // && keeps *unit from being dereferenced unless new_output_unit succeeded.
    const bool ok = CheckError(new_output_unit(unit, name), m.instance) &&
                    CheckError(set_render_callback(*unit, proc, context), m.callback) &&
                    CheckError(get_sample_rate(*unit, rate), m.rate) &&
                    CheckError(set_mono_float_format(*unit, rate), m.format) &&
                    CheckError(initialize_unit(*unit), m.initialize);
    if (!ok) {
        if (unit) dispose_unit(unit);
        return false;
    }
    R = rate;
    return true;
}
