// The unsaved-changes mark of the analysis in memory.
#include "core/document_state.h"

namespace {
bool gUnsaved = false;  // a change was noted after the load or the last save
}

void note_table_changed() { gUnsaved = true; }
void note_table_saved() { gUnsaved = false; }
bool table_has_unsaved_changes() { return gUnsaved; }
