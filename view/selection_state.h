// Selection state: how the current selection came about, and the two pick registers.
#pragma once

#include <cstdint>

// Breakpoint and partial flags live in the table (Breakpoint::selected, PartialEval::selected); 1 = selected.
extern std::int16_t selected;      // some breakpoints are selected; cleared only by the clearing commands
extern std::int16_t sweepSelect;   // the selection came from a sweep; "Play Selected" requires it
extern std::int8_t selecting;      // a left-button gesture that will end in a sweep is in progress
extern std::int32_t directSelect;  // a single breakpoint was picked by a click
extern std::int16_t found;         // a pick or an extension result exists
extern std::int32_t numfound;      // copy of the pick count taken after each click pick
// Pick register 1 (partial, breakpoint), pick register 2 (partial, breakpoint), pick count 0..2.
// Register 1 holds the most recent pick; an empty register holds -1, -1.
extern std::int32_t foundSubscriptions[5];
extern std::uint8_t gShowMethod;   // the method line of the overlay is shown

// Selection mode: flat or bps on. Editing mode: both on.
bool selection_mode();
bool editing_mode();

// Sets every value above to its start-up default (all clear, registers -1, -1, count 0).
void reset_selection_state();

// Full clear, only while `flat` is on: every breakpoint and partial flag, both pick registers, the pick count
// and the selection globals become 0 (registers -1, -1). Does nothing otherwise.
void deselect_all();
