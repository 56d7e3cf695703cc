// Whether the analysis in memory differs from what was opened or last saved: set by the command dispatch when a
// command changed the table, cleared by a save, asked by Quit.
#pragma once

// Marks the table as changed since it was opened or last saved (window thread).
void note_table_changed();
// Marks the table as saved: what is in memory is what the last save wrote (window thread).
void note_table_saved();
// True when a change has been noted since the file was opened or last saved.
bool table_has_unsaved_changes();
