// File-name completion for the window's answer line.
#pragma once

#include <string>

// The typed name completed as far as the directory it names allows: the longest text every entry that starts
// with the typed last component shares, with a '/' after a single matching directory. A leading '~' is looked up
// as the home directory and kept as typed. Entries starting with '.' take part only when the typed component
// does. Returns the text unchanged when nothing matches or the directory cannot be read.
std::string complete_file_name(const std::string& typed);
