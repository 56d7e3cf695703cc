// Phases continued for one render while the table keeps its own: listening never changes the analysis.
#pragma once

#include <cstddef>
#include <vector>

// For the life of the scope the partials with a selected breakpoint carry continued phases (as
// recompute_all_phase gives them), so the render sounds as it always did; at its end every phase the scope
// replaced is put back bit for bit, also when the render throws. A file's own phases are therefore never
// replaced by playing it, and no undo step or unsaved change comes from listening. Window thread only; nothing
// else may change the table while the scope lives.
class ListeningPhases {
public:
    ListeningPhases();
    ~ListeningPhases();
    ListeningPhases(const ListeningPhases&) = delete;
    ListeningPhases& operator=(const ListeningPhases&) = delete;

private:
    std::vector<std::size_t> partials_;  // the partials whose phases were continued
    std::vector<float> phases_;          // their phases before, breakpoint by breakpoint, in that order
};
