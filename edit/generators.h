// Partial generators: a replica of the selection at another time, transposed copies, artificial harmonics.
#pragma once

#include <string>

// Each generator makes new partials from the source runs (stretches of at least three breakpoints flagged 1),
// appends them to the table (every side array grown with them, each with a fresh evaluation record) and leaves
// them selected, with selected and sweepSelect set; in the flat view the old selection is cleared first. It runs
// the recomputation it needs before returning; the caller only redraws. With no source run nothing is added, but
// the recomputation and the reselection still run. There is no limit on the number of source runs.

// Pastes a copy of every source run so that the earliest starts at the destination time typed in `text` ("-1":
// one mean breakpoint spacing after the end of the material; never later than that). Refuses a destination of
// 0 or less (unless the text begins "0.") or one that is not a finite number with "Bad value for time: <text>".
void replicate_selections(const std::string& text);

// Transposed copies of every source run, one per multiplier on the console line (words cut at single spaces;
// each word followed by a space is read with string2ratio, the last word is the decay letter c, r, q, e or b, or
// else one more multiplier read as a plain decimal number, the decay then being c). The line ends at its newline
// or, for a line that arrived without one, at its end. Multipliers equal to 1, at most 0.0001, not finite, or
// repeating an earlier one are dropped.
void arbitrary_partials(const std::string& line);

// Most harmonics one call makes.
constexpr int kMaxHarmonics = 511;
// Entries of the ratio and amplitude-factor lists: order + number may not exceed it.
constexpr int kHarmonicListSize = 1024;

// `number` harmonics of every source run, taken to be harmonic `order` of a tone: type a (all), e (even), o (odd)
// or p (the table of harmonic numbers, at most 20 and never past its end), amplitude decay b, c, e, r/l/i or q.
// Refuses, with one line and no change: more than 511 harmonics, fewer than 1 (types a, e, o), an order below 1,
// an order that does not fit the type, an order plus number beyond the 1024-entry lists, a type p order past the
// table's end, an unknown type or decay letter.
void artificial_harmonics(int number, char type, int order, char decay);

// Why artificial_harmonics refuses these answers, or "" when it takes them. Each looks only at the answers that
// come before it in the dialogue, so that the dialogue can check every answer as it is given.
std::string harmonics_number_refusal(int number);
std::string harmonics_type_refusal(int number, char type);
std::string harmonics_order_refusal(int number, char type, int order);
std::string harmonics_decay_refusal(char decay);
// The number of harmonics made: type p makes at most 20 and never passes the end of its table.
int harmonics_made(int number, char type, int order);
