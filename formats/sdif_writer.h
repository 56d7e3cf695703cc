// The SDIF text export: every partial (or its selected segments) resampled on a regular time grid as 1TRC frames.
#pragma once

#include <ctime>

// The moment the header's Date names; std::time in the program, fixed by tests.
extern std::time_t (*sdif_clock)();

// Most partials an SDIF export samples (the first ones of the table), as many as live playback sounds.
constexpr int kMaxSdifPartials = 2047;

// Asks for the file name and the time step, then writes frames from `start` while before `end` (both seconds),
// echoing the file on the console. selected == 0 samples every partial; otherwise only the segments with a
// selected end, an unselected end counting as -100 dB. A step below 1 ms becomes 512 / rate (the output
// sample rate, Hz); one above a quarter of `end` becomes that quarter. Sets numbOfCands and fills qcandidates.
// `peak_db` is not used: the table's levels are written as linear amplitudes (the candidates keep the live
// gain, as playback reads them).
void sdif(float start, float end, float peak_db, int selected, double rate);
