// Whether the analysis in memory differs from what was opened or last saved: set by the command dispatch when a
// command changed the table, cleared by a save, asked by Quit.
#pragma once

#include <cstdint>

// Marks the table as changed since it was opened or last saved (window thread).
void note_table_changed();
// Marks the table as saved: what is in memory is what the last save wrote (window thread).
void note_table_saved();
// True when a change has been noted since the file was opened or last saved. Any thread.
bool table_has_unsaved_changes();
// How many changes have been noted in this run: a copy taken at one count holds every change up to it.
std::uint64_t table_change_count();
