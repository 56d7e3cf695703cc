// Continued phases for a render, and the table's own put back after it.
#include "core/listening_phases.h"

#include <algorithm>

#include "core/table.h"

ListeningPhases::ListeningPhases() {
    for (int i = 0; i < partials; ++i) {
        const auto& pts = parray[static_cast<std::size_t>(i)];
        if (std::none_of(pts.begin(), pts.end(), [](const Breakpoint& b) { return b.selected == 1; })) continue;
        partials_.push_back(static_cast<std::size_t>(i));
        for (const auto& b : pts) phases_.push_back(b.phase);
    }
    recompute_all_phase();
}

ListeningPhases::~ListeningPhases() {
    std::size_t k = 0;
    for (std::size_t p : partials_)
        for (auto& b : parray[p]) b.phase = phases_[k++];
}
