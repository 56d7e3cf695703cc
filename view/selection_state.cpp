// Start-up values of the selection state.
#include "view/selection_state.h"

#include "core/settings.h"
#include "core/table.h"

std::int16_t selected = 0;
std::int16_t sweepSelect = 0;
std::int8_t selecting = 0;
std::int32_t directSelect = 0;
std::int16_t found = 0;
std::int32_t numfound = 0;
// -1 fails the range checks of pick_text, so an empty register is never taken for partial 0.
std::int32_t foundSubscriptions[5] = {-1, -1, -1, -1, 0};
std::uint8_t gShowMethod = 0;

bool selection_mode() { return flat || bps; }
bool editing_mode() { return flat && bps; }

// Touches only these globals; the selected flags in the table stay as they are, and deselect_all
// clears those.
void reset_selection_state() {
    selected = 0;
    sweepSelect = 0;
    selecting = 0;
    directSelect = 0;
    found = 0;
    numfound = 0;
    foundSubscriptions[0] = foundSubscriptions[1] = foundSubscriptions[2] = foundSubscriptions[3] = -1;
    foundSubscriptions[4] = 0;
    gShowMethod = 0;
}

void deselect_all() {
    if (!flat) return;
    for (int i = 0; i < partials; ++i) {
        // peval may hold fewer entries than there are partials, hence the check; parray must have
        // an entry for each partial.
        if (i < static_cast<int>(peval.size())) peval[i].selected = 0;
        for (auto& b : parray[i]) b.selected = 0;
    }
    // gShowMethod is left alone here, unlike in reset_selection_state.
    foundSubscriptions[0] = foundSubscriptions[1] = foundSubscriptions[2] = foundSubscriptions[3] = -1;
    foundSubscriptions[4] = 0;
    numfound = 0;
    found = 0;
    selected = 0;
    selecting = 0;
    directSelect = 0;
    sweepSelect = 0;
}
