// Start-up values of the selection state.
#include "core/selection_state.h"

#include "core/settings.h"
#include "core/table.h"

SelectionState selection;
// These references are bound once to the fields of the one instance, so assigning a whole new
// state to it shows through every name.
std::int16_t& selected = selection.selected;
std::int16_t& sweepSelect = selection.sweepSelect;
std::int8_t& selecting = selection.selecting;
std::int32_t& directSelect = selection.directSelect;
std::int16_t& found = selection.found;
std::int32_t& numfound = selection.numfound;
std::int32_t (&foundSubscriptions)[5] = selection.foundSubscriptions;
std::uint8_t gShowMethod = 0;

bool selection_mode() { return flat || bps; }
bool editing_mode() { return flat && bps; }

void reset_selection_state() {
    selection = SelectionState{};
    gShowMethod = 0;
}

void deselect_all() {
    if (!flat) return;
    // The spare records too, so no record is left marked anywhere.
    for (std::size_t i = 0; i < peval.size(); ++i)
        if (static_cast<int>(i) < partials) set_partial_flag(static_cast<int>(i), 0);
        else peval[i].selected = 0;
    // A partial without breakpoints gives -1 as its last index, hence the signed arithmetic.
    for (std::size_t i = 0; i < parray.size(); ++i)
        set_point_flags(static_cast<int>(i), 0, static_cast<int>(parray[i].size()) - 1, 0);
    // The flags in the table are separate from this state, so both are cleared; gShowMethod lies
    // outside the struct and keeps its value here.
    selection = SelectionState{};
}
