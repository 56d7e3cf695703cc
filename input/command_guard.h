// The one guard every command of the dispatch (menu, keys, mouse, drag steps) runs under.
#pragma once

#include <new>
#include <stdexcept>

// Prints "Not enough memory for that command; nothing changed".
void report_command_out_of_memory();

// Runs `command` and returns what it returns; an allocation failure inside it is reported and the command asks
// for a redraw. The commands allocate what they need before they change the table, so it is as it was.
template <class F>
bool run_guarded(F&& command) {
    try {
        return command();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    report_command_out_of_memory();
    return true;
}
