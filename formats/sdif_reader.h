// The SDIF text reader: sinusoidal tracks (1TRC), harmonic tracks (1HRM) and the fundamental (1FQ0).
#pragma once

#include "core/table.h"
#include "formats/tokens.h"

// The line the readers print for a file that numbers its tracks from 0, each of whose numbers is then read as
// number + 1.
inline constexpr const char* kTracksFromZeroLine = "Track numbers start at 0: each is read as number + 1";

// Each pass walks the frames from the start. The counting pass (the first for tracks, the second for the
// fundamental) and the import read them in stretches of about reader_stretch_bytes side by side, with the outcome
// and the lines of one walk in the file's order.

// Tracks (type 1 or 2): sets `partials` to the highest track index (plus one when the file numbers its tracks
// from 0); returns the type, or -1 after a one-line reason when the file's structure is broken (a count that is
// not a number or does not fit, an index too large).
int visit_sdiffile(const TokenStream& ts, int type);
// Counts the rows per track into npoints (type 1 or 2), or the fundamental's points into npoints[0]
// (type 3, where -1 means the file does not start "SDIF" x "1FQ0"). Returns the type.
int revisit_sdiffile(const TokenStream& ts, int type);
// Reads the breakpoints into parray; returns the type, or -1 after a one-line reason when a value is not a
// number (the table is then to be emptied). A track index of 0 or below ends the reading, keeping what was read
// before it.
int import_sdiffile(const TokenStream& ts, int type);
// Phase of a track's breakpoint at `time` after `prev`: the elapsed cycles, plus (sinusoidal tracks, type 1)
// the row's phase column in radians as it stands; wrapped once.
float sdif_row_phase(int type, const Breakpoint& prev, float time, float column);
// Clamps the tracks' frequencies to 4 .. 22050 Hz, updates the frequency range and shapes the last two and
// the first amplitude of every track.
void sdif_end_treatment();

// The whole call sequences, after detection: 0, or -1 (the exit status) after the message. On failure the
// table is left empty.
int read_sdif_tracks(const TokenStream& ts, int type);
int read_sdif_fundamental(const TokenStream& ts);
// Forgets what an earlier reading left for the next pass (the counts, the stretches and the track-number
// shift), so that a reading in the same process starts as the first one did.
void forget_sdif_reader_state();
