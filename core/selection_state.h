// Selection state: how the current selection came about, and the two pick registers.
#pragma once

#include <cstdint>

// Breakpoint and partial flags live in the table (Breakpoint::selected, PartialEval::selected); 1 = selected.
struct SelectionState {
    std::int16_t selected = 0;      // some breakpoints are selected; cleared only by the clearing commands
    std::int16_t sweepSelect = 0;   // the selection came from a sweep; "Play Selected" requires it
    std::int8_t selecting = 0;      // a left-button gesture that will end in a sweep is in progress
    std::int32_t directSelect = 0;  // a single breakpoint was picked by a click
    std::int16_t found = 0;         // a pick or an extension result exists
    std::int32_t numfound = 0;      // copy of the pick count taken after each click pick
    // Pick register 1 (partial, breakpoint), pick register 2 (partial, breakpoint), pick count 0..2.
    // Register 1 holds the most recent pick; an empty register holds -1, -1.
    std::int32_t foundSubscriptions[5] = {-1, -1, -1, -1, 0};
};

// The one instance; the names below are the program's names for its fields.
extern SelectionState selection;
extern std::int16_t& selected;
extern std::int16_t& sweepSelect;
extern std::int8_t& selecting;
extern std::int32_t& directSelect;
extern std::int16_t& found;
extern std::int32_t& numfound;
extern std::int32_t (&foundSubscriptions)[5];

// The method line of the overlay is shown; cleared together with the selection by "None".
extern std::uint8_t gShowMethod;

// Selection mode: flat or bps on. Editing mode: both on.
bool selection_mode();
bool editing_mode();

// Sets every value above to its start-up default (all clear, registers -1, -1, count 0, method line hidden).
void reset_selection_state();

// Re-aims every pick register that names a partial (index 0 or more): to(partial, point) may change both
// indices, and a negative partial empties the register. The table's reshaping helpers use it so that the picks
// keep naming the breakpoints they named.
template <class To>
void repoint_picks(To to) {
    for (int r = 0; r < 2; ++r) {
        std::int32_t& p = foundSubscriptions[2 * r];
        std::int32_t& b = foundSubscriptions[2 * r + 1];
        if (p < 0) continue;
        to(p, b);
        if (p < 0) p = b = -1;
    }
}

// Full clear, only while `flat` is on: every breakpoint and partial flag, both pick registers, the pick count
// and the selection globals become 0 (registers -1, -1). Does nothing otherwise.
void deselect_all();
