// The bounds every value of the table keeps, whether it was read from a file or made by an edit.
#pragma once

#include <cmath>

// Largest magnitude of a time (s) or a frequency (Hz): far beyond any analysis (a GHz, 30 years, +180 dB),
// small enough that products of two such values stay finite in single precision and that frequencies fit the
// whole hertz the range computations truncate them to.
constexpr double kMaxFileMagnitude = 1e9;
// Loudest level a table may hold (dB): its linear amplitude, 1e20, stays finite in single precision, as do the
// gains and sums the edits and the synthesis make of it.
constexpr float kMaxLevelDb = 400;

// Whether a time or frequency lies within kMaxFileMagnitude (false for NaN and infinity).
inline bool within_file_bounds(double v) { return std::fabs(v) <= kMaxFileMagnitude; }
// Whether a level (dB) is one a table may hold: at most kMaxLevelDb, and within kMaxFileMagnitude below 0 dB.
inline bool level_in_bounds(double db) { return db <= kMaxLevelDb && db >= -kMaxFileMagnitude; }
