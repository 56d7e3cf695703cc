// The menu tree's View entries, kept as data beside the window system's menus so that commands and tests can
// read and change them without a window.
#pragma once

#include <string>
#include <vector>

// The labels name the state an entry switches to.
const char* flat_entry_label();    // entry 2: "3-D" in the flat view, else "Flat"
const char* log_entry_label();     // entry 3: "Lin Freq" on the logarithmic axis, else "Log Freq"
const char* points_entry_label();  // entry 4: "Contours" while breakpoints are drawn, else "Breakpoints"

// The View menu's labels in display order (entry 4 only while it exists).
const std::vector<std::string>& view_menu_labels();
// Sets the labels of entries 2 and 3 (and 4 when it exists) from the current flags.
void relabel_view_menu();
// Appends entry 4 unless it exists; removes it if it exists.
void add_points_entry();
void remove_points_entry();
// Forgets the window system's menus and lays out the View labels from the current flags as a build would,
// without a window (tests).
void reset_menu_tree();
