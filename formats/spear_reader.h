// The SPEAR text readers: "par-text-partials-format" (partials with their points) and "par-text-frame-format"
// (frames listing the points of every sounding partial).
#pragma once

#include <cstdint>

#include "formats/tokens.h"

extern std::int32_t t_frames;  // frame count of the last frames file read

// Partials format. Each pass walks the words from the start.
// Sets `partials` to the declared count; -1 when there is no "partials-count".
int visit_spearfile(const TokenStream& ts);
// Checks the header against the first pass and fills npoints; -1 (after a reason line for what the header
// check does not cover) when the file is corrupt.
int revisit_spearfile(const TokenStream& ts);
// Reads the points into parray (linear amplitudes stored in dB) and continues the phases; 4, or -1 when the
// header disagrees or a value is not a number (its reason line printed).
int import_spearfile(const TokenStream& ts);

// Frame format, likewise.
int visit_spearrffile(const TokenStream& ts);
int revisit_spearrffile(const TokenStream& ts);
// 5, or -1.
int import_spearrffile(const TokenStream& ts);

// The whole call sequences, after the recognition line: 0, or -1 (the exit status) after the message.
// On failure the table is left empty.
int read_spear_partials(const TokenStream& ts);
int read_spear_frames(const TokenStream& ts);
// Forgets what an earlier reading left for the next pass (the stretch places and the frame count), so that a
// reading in the same process starts as the first one did.
void forget_spear_reader_state();
