// Typed transposition factors (interval names, fractions, numbers), staff-line pitches and the decimal test.
#pragma once

#include <string>

// The frequency ratio a typed answer names, within [0.25, 4]; 1 (after a two-line warning) when out of range.
float string2ratio(const std::string& text);
// The ten equal-tempered staff-line frequencies (G2 B2 D3 F3 A3, E4 G4 B4 D5 F5 for r = A4).
void make_et_staff(const float* r, float out[10]);
// Three semitones below the reference.
void make_fs(const float* r, float* out);
// 1 when the text is an unsigned decimal number (or empty), else 0.
int isDecimal(const std::string& text);
