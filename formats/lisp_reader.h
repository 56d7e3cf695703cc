// The LISP partial-tracking list reader: "( PARTIALS n ( POINTS k t f a ... ) ... )".
#pragma once

#include "formats/tokens.h"

// Declared partial count from the header (third word); sets `partials`.
int visit_ptfile(const TokenStream& ts);
// Validates and counts the blocks, filling npoints and xarray and counting the valid blocks into *valid.
// Returns 0, or -1 after "Error: Analysis file corrupt! Exiting..." when the file is corrupt.
int revisit_ptfile(const TokenStream& ts, int* valid);
// Collects the breakpoint counts of the stored blocks into npoints.
void rescan_ptfile(const TokenStream& ts);
// Reads the breakpoints into the table, shaping amplitudes and clamping frequencies. Returns 0, or -1 when a
// time, frequency or amplitude lies beyond the bounds of formats/read_checks.h ("1e999", "nan", a level above
// 400 dB).
int import_ptfile(const TokenStream& ts);
// One forward pass exchanging adjacent out-of-order times; prints "*" per exchange.
void repair_time_order();

// The whole call sequence for a LISP list: returns 0, or -1 when the file is corrupt (the message printed,
// the table left empty).
int read_lisp_file(const TokenStream& ts);
// Forgets what an earlier reading left for the next pass (the stretch places), so that a reading in the same
// process starts as the first one did.
void forget_lisp_reader_state();
