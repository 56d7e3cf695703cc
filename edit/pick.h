// Pick by criteria: whole partials selected by breakpoint count, start time, end time or table position.
#pragma once

#include <string>

// Picking a partial sets the flag of every one of its breakpoints, and selected and sweepSelect. The size and
// time criteria add to the selection and leave the partial flags alone; none touches the pick registers. The
// caller redraws.

// The console dialogue: prints the three syntax lines and "> ", reads a criterion word ("size", "start",
// "endt", "odd", "bad", "amp", "harm" or "-c") and its further words, and runs the matching pick. An unknown
// word prints "No matching criteria recognized"; the end of console input ends the dialogue without a change.
void pick();

// Picks the partials with fewer (op "<") or more (op ">") than n breakpoints; does nothing unless n is below
// the largest breakpoint count.
void pick_by_size(const std::string& op, int n);

// Picks the partials whose first breakpoint lies strictly between lo and hi (s); limits outside 0..sndlen print
// "Bad value" and change nothing.
void pick_by_startTime(float lo, float hi);

// Picks the partials whose last breakpoint lies strictly between lo and hi (s); limits outside
// sndstart..sndstart + sndlen print "Bad value" and change nothing.
void pick_by_endTime(float lo, float hi);

// Replaces the selection with every other partial (indices 0, 2, 4, ...), partial flags included.
void pick_alternate();
