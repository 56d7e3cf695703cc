// The unsaved-changes mark of the analysis in memory.
#include "core/document_state.h"

#include <atomic>

namespace {
std::atomic<bool> gUnsaved{false};  // a change was noted after the load or the last save; relaxed: the signal
                                    // thread reads it as a single value
std::uint64_t gChanges = 0;  // changes noted in this run
}  // namespace

void note_table_changed() {
    gUnsaved = true;
    ++gChanges;
}
std::uint64_t table_change_count() { return gChanges; }
void note_table_saved() { gUnsaved = false; }
bool table_has_unsaved_changes() { return gUnsaved; }
