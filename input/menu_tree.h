// The popup menu tree as data, and its View entries, kept beside the window system's menus so that commands,
// scripts and tests can read and change them without a window.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

// One entry of the popup menu tree: a command (its item code) or a submenu.
struct MenuEntry {
    const char* label;                    // as the popup shows it
    int code = 0;                         // item code of a command
    std::span<const MenuEntry> submenu{};  // the entries of a submenu; empty for a command
};
// The code of the View entry, whose entries follow the view (view_menu_labels) rather than a fixed list.
constexpr int kViewMenuCode = -1;

// The main menu's entries, in display order.
std::span<const MenuEntry> main_menu_entries();
// The item code of the command at the end of a path of labels as the popup shows them ("Process", "Shift",
// "Gain..."; blanks at a label's end do not count), the View entries as they read now; nothing when the path
// names no command.
std::optional<int> menu_code_of(std::span<const std::string> path);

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
