// The RTcmix score exports: one WAVETABLE note per partial (or selection run), its frequency and amplitude
// following the breakpoints through two "line" tables.
#pragma once

#include <string>

// The four score parameters of the WAVETABLE dialogue, with their defaults.
struct ScoreParams {
    float offset = 0;      // start offset (s)
    float stretch = 1;     // time stretch factor, at least 0.0625
    float amp = 28500;     // overall amplitude in RTcmix units, at most 30000
    float spread = 0.5;    // stereo spread, -1 .. 1
};

// Reads up to four numbers from one answer line as "%f%f%f%f" does, keeping the defaults for those it does not
// supply (reading stops where the text does not go on with a finite number), then applies the limits.
ScoreParams parse_score_params(const std::string& answer);
// The output sound-file name of a score: its last extension replaced by ".AIFF", or ".AIFF" appended.
std::string score_output_name(const std::string& score);

// Both ask for the score file name and the parameters. `peak_db` is the table's highest amplitude (the
// reference of the all-partials score); `end` the table's end time, which sets the silent note's length.
void wavetable(float start, float end, float peak_db);
// Finds the selection runs first; without any prints the "nothing to export" lines and asks nothing.
void wavetables(float start, float end, float peak_db);
