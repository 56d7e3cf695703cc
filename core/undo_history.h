// The undo history: each step keeps only the partials a command changed (with their side-array entries) and the
// small global state, so that undo and redo restore the table exactly while memory follows what changed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Recording a step around one command (window thread). begin_step copies the table; end_step compares it with
// the table as the command left it, row by row (a row is a partial with its npoints, peval and xarray entries),
// and keeps only the rows that differ, the side-array entries beyond the partials when they differ, and the
// ranges and selection state of before. A command that changed nothing leaves no step; a new step drops the
// redo steps. When the table is larger than the memory limit (or cannot be copied) the command runs unrecorded:
// end_step then prints "<name> cannot be undone: the analysis is too large to copy" when it changed something,
// and forgets every earlier step, which no longer fits the table.
// A step that declares StepReach::noted copies nothing at its start: its command calls note_partial_write before
// its first write to each partial (and may append partials), and only those partials are copied and compared.
// The table's reshaping calls note what they remove and move, so the step keeps copies of the partials that
// leave and follows the others to their places. A noted step whose copies would pass the memory limit takes the
// too-large path; one that loses track of the rows (no memory to follow them) prints "<name> cannot be undone:
// it changed more than it noted" and forgets every step.
enum class StepReach {
    table,  // the whole table
    noted,  // the partials the command notes, and the ones it appends
};
void begin_step(std::string name, StepReach reach = StepReach::table);
// A command of the given reach runs inside the open step and becomes part of it; one that notes nothing inside a
// noted step leaves that step unrecordable (as a removal inside it would, but not counted by the check).
void join_open_step(StepReach reach);
// Renames the step being recorded (a gesture learns at its release what it was).
void rename_open_step(std::string name);
// What a command changed: nothing, only selection flags and picks, or the analysis itself (breakpoints, partials,
// ranges: what a save would write differently).
enum class StepChange { none, selection_only, analysis };
// Ends the step begun last and says what the command changed. Does nothing (none) when no step is open.
StepChange end_step();
// A step is being recorded (a gesture between its press and its release).
bool step_open();
// The name of the step being recorded (empty when none).
const std::string& open_step_name();

// Undo and redo (window thread, no step open): each puts back the rows, entries and state the step holds and
// keeps the ones it replaced, so the step can go the other way. Return the step taken, or nothing when there
// is no step to take. floorAmp (a display setting) and the gesture flag `selecting` are left as they are.
struct StepTaken {
    std::string name;
    StepChange change;  // what the step changes, either way
};
std::optional<StepTaken> undo_step();
std::optional<StepTaken> redo_step();
// Name of the step the next undo takes back (empty when none).
std::string next_undo_name();
std::size_t undo_steps();
std::size_t redo_steps();

// Bytes the steps of the history hold.
std::size_t history_bytes();
// The memory the steps may hold; when a new step takes the history over it, the oldest steps go (the newest is
// always kept) and "Undo history full: the oldest steps are dropped" is printed once per run.
std::size_t history_limit();
void set_history_limit(std::size_t bytes);
// The default limit: LUMENTROVE_UNDO_MEMORY (bytes, with an optional K, M or G suffix) when set and valid,
// else a quarter of physical memory. An invalid value is reported once and the default used.
std::size_t default_history_limit();
// Forgets every step and the open one, and sets the limit to the default (start-up, tests).
void reset_history();

// Checking noted steps (tests, debug builds, LUMENTROVE_UNDO_CHECK=1): each noted step is taken back and forth
// once as it ends and the table compared with its fingerprint from the start, so that a command that writes a
// partial it did not note is found. A failure prints "Undo check: <name> changed partials it did not note",
// forgets every step and is counted.
void set_undo_check(bool on);
bool undo_check();
std::size_t undo_check_failures();

// Bytes one copy of the table takes: breakpoint arrays and side arrays.
std::size_t table_bytes();
