// Recovery copies: while the analysis has unsaved changes, the table as it stood after the last finished command
// is kept as binary SDIF in the user's state folder, named after the opened file, and offered when it is opened
// next. Only the window program keeps them; everywhere else every call here does nothing.
#pragma once

#include <chrono>
#include <optional>
#include <string>

// The folder of the copies: $XDG_STATE_HOME/lumentrove when XDG_STATE_HOME is an absolute path, else
// $HOME/.local/state/lumentrove; empty when neither can be had.
std::string recovery_folder();
// The copy of the analysis at `absolute_path`, in `folder`: a readable stem of the file's own name (letters,
// digits, '.', '-' and '_' kept, any other byte written as '_', at most 48 of them), '-', 16 hex digits of a hash
// of the whole path, and ".sdif". No byte of the path but those reaches the name.
std::string recovery_file_for(const std::string& folder, const std::string& absolute_path);

// The window program keeps recovery copies: from now on start_recovery may turn them on (load_window_analysis
// calls it; a program without a window never does, and so never touches a copy). false forbids it again (tests).
void allow_recovery(bool allowed = true);
// Turns recovery copies on for the analysis file `path` (as opened; made absolute here) once allowed, unless
// LUMENTROVE_RECOVERY is "off" or no folder can be had. Forgets the copy of a file opened before.
void start_recovery(const std::string& path);
// Turns recovery copies off, waiting for a write in progress; the copy on disk stays (tests, a closed file).
void stop_recovery();
// The copy of the opened analysis; empty while recovery is off.
const std::string& recovery_file();

// The window program's opening of afname at start-up: allows recovery, runs the readers (load_analysis) and
// starts recovery for the file; then, when a recovery copy newer than the file exists, says "Unsaved changes of
// <file> were kept in <copy>" and asks "Open the recovered changes of <time>? (y/n)". "y" reads the copy into
// the table instead and marks the analysis unsaved; "n" keeps the copy for later ("The recovered changes are
// kept for later"). A copy that cannot be read is said so, and the file itself is read again.
void load_window_analysis();
// The same for a file just read in place by a command (Open..., the list's keys), afname naming it: starts
// recovery for it and offers its copy; "y" reads the copy in place (read_analysis_in_place), afname still naming
// the file, and marks the analysis unsaved. A copy that cannot be read leaves the file's table. Returns whether
// the table is the copy.
bool offer_recovery_in_place();

// Window thread, from a timer, between commands: when the analysis has changes no copy holds yet, and none has
// come for a few seconds (or the first of them is a minute old), takes a copy of the table and writes it in the
// background, at most once a minute. A write that failed is said once on the console, at the next tick.
void recovery_tick(std::chrono::steady_clock::time_point now);
inline constexpr std::chrono::seconds kRecoveryQuiet{3};      // after the last change
inline constexpr std::chrono::seconds kRecoveryInterval{60};  // between two copies

// Window thread: waits for a write in progress and, when the analysis has unsaved changes the copy does not
// hold, writes the copy now from the table. Returns the copy's name when it holds every unsaved change; nothing
// when there are none, recovery is off, or the write failed.
std::optional<std::string> bring_recovery_up_to_date();

// A save, or a quit answered "y": waits for a write in progress and removes the copy.
void remove_recovery();

// Tests: waits for the background write, if one runs.
void wait_for_recovery_write();
