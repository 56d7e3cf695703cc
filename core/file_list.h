// The analysis files named on the command line, and which of them is open.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct FileList {
    std::vector<std::string> names;  // in the order given; the first is opened at start-up
    std::size_t current = 0;         // index of the one opened last from the list
};

extern FileList file_list;

// The list empty (start-up, tests).
void reset_file_list();
