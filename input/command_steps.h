// Commands as undo steps: the one place where the key, menu and mouse dispatch records what a command changed.
#pragma once

#include <string>
#include <utility>

#include "core/undo_history.h"

// The step name of a binding that changes nothing undoable (view, sound, the history itself): no step is
// recorded and the table is not copied for it.
inline constexpr char kNoStep[] = "(no step)";

// After a command or a step taken back: marks the analysis changed when it did, and lets the view and the
// players see the table as it is now.
void after_table_change(StepChange change);

// Records one step around a command. Inside a gesture being recorded the command becomes part of it; a command
// that notes nothing, inside a gesture that copies only what it notes, ends the gesture's step and goes on with
// the rest of the gesture in a step that copies the table.
class StepScope {
public:
    explicit StepScope(std::string name, StepReach reach = StepReach::table);
    ~StepScope();
    StepScope(const StepScope&) = delete;
    StepScope& operator=(const StepScope&) = delete;

private:
    bool own_;  // this scope opened the step
};

// Runs `run` (a command returning whether it asks for a redraw) as the step `name` of the given reach; kNoStep
// runs it unrecorded. The step is recorded even when the command throws, so that what it changed stays undoable.
template <class Run>
bool run_as_step(const char* name, StepReach reach, Run&& run) {
    if (name == kNoStep) return run();
    StepScope scope(name, reach);
    return run();
}
// The same for a command that notes nothing: its step copies the whole table.
template <class Run>
bool run_as_step(const char* name, Run&& run) {
    return run_as_step(name, StepReach::table, std::forward<Run>(run));
}

// Begins and ends the step of a mouse gesture (press to release); ending without an open step does nothing.
// A gesture of noted reach notes every partial its motion events write.
void begin_gesture_step(const char* name, StepReach reach = StepReach::table);
void end_gesture_step();
// The open gesture changed the table: from now on the undo line names it, since Ctrl+Z would take it back.
void note_gesture_changed();

// Undo and redo as the key and menu commands run them: print "Undo: <name>" / "Redo: <name>", or "Nothing to
// undo" / "Nothing to redo". A gesture in progress is closed first and goes on as a new step. Return whether
// the table changed (a redraw is due).
bool undo_command();
bool redo_command();
