// Save and Save As: the table written as binary SDIF that reopens as the same table, to the name last saved to.
#pragma once

#include <string>

// The name the table was last saved to in this run; empty before the first save.
const std::string& saved_name();
// Forgets the saved name and the files written (a fresh run, or a test).
void reset_saves();

// Saves the table. With ask_name, or before the first save, asks for the name ("Enter file name: ");
// otherwise writes to the name last saved to. A file of that name that this run did not write is replaced
// only after "Replace existing file? (y/n)" is answered y. The new file replaces the old one only once it is
// wholly written. Returns true after "\tdone" and marks the table saved; false (nothing changed) after a
// cancel, a refusal or a failed write, each with its line.
bool save_table(bool ask_name);
