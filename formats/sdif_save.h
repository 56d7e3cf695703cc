// Save and Save As: the table written as binary SDIF that reopens as the same table, to the name last saved to.
#pragma once

#include <string>

// The name the table was last saved to in this run; empty before the first save.
const std::string& saved_name();
// Forgets the saved name and the files written (a fresh run, or a test).
void reset_saves();

// Saves the table. With ask_name, or before the first save, asks for the name ("Enter file name: "; the first
// Save offers proposed_save_name of the opened file, taken by an empty answer); a name without an extension gets
// ".sdif". Otherwise it writes to the name last saved to. A file of that name that this run did not write is
// replaced only after "Replace existing file? (y/n)" is answered y. The new file replaces the old one only once
// it is wholly written. Returns true after "\tdone", marks the table saved and names the file in the window
// title; false (nothing changed) after a cancel, a refusal or a failed write, each with its line.
bool save_table(bool ask_name);

// The opened file's name with its last extension replaced by ".sdif" (in the same folder); empty for no name.
std::string proposed_save_name(const std::string& opened);
// The name with ".sdif" added when its last component has no extension.
std::string with_sdif_extension(const std::string& name);
