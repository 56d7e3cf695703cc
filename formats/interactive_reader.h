// The interactive reader: the numbers of a file of any shape, classified on the console, become synthetic
// partials of constant frequency with straight-line envelopes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/tokens.h"

// One partial described by the numbers the user classified.
struct PartialDescription {
    std::int32_t count = 0;  // quantities per description (the parameter word's length) once it holds a value
    float freq = 0;          // Hz, or a ratio when subsonic
    float amp = 0;           // dB when negative, otherwise linear
    float dur = 0;           // s, or relative
    char tag[4] = {};        // the letters f, a, d in the order they were assigned
};

// Most breakpoints the construction may make in all; more is refused (the fuzz targets lower it).
extern std::size_t interactive_point_limit;

// The reading dialogue: confirmation, parameter word, then one question per number of the file. Returns the
// number of complete descriptions (appended to `descriptions`), or -1 when the user declines or the word has
// no f. Ends the program (status -1) on a word with other or repeated letters.
int read_interactively(const TokenStream& ts, std::vector<PartialDescription>& descriptions);
// Asks for duration, breakpoint rate, amplitude and decay, echoes them and the partial count.
void construct_data(const std::int32_t* count, int* rate, float* duration, float* amp, float* decay);

// The whole reader: 0 with the table built, or -1 (the table left empty) when the closing dialogue is due.
int read_interactive_file(const TokenStream& ts);
