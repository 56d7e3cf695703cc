// Recording undo steps around commands and gestures, and the undo and redo commands.
#include "input/command_steps.h"

#include <new>
#include <optional>
#include <utility>

#include "core/console.h"
#include "core/document_state.h"
#include "view/view_state.h"

void after_table_change(StepChange change) {
    // Selecting changes nothing a save writes: only changes to the analysis leave it unsaved.
    if (change == StepChange::analysis) note_table_changed();
}

namespace {
// The reach of the gesture begun last: the part of it after an undo in its middle keeps it.
StepReach gesture_reach = StepReach::table;
bool gesture_open = false;  // the open step is a gesture's
}  // namespace

StepScope::StepScope(std::string name, StepReach reach) : own_(!step_open()) {
    if (own_) {
        begin_step(std::move(name), reach);
    } else if (gesture_open && gesture_reach == StepReach::noted && reach == StepReach::table) {
        // A command that notes nothing cannot join a gesture that copies only what it notes: what the gesture did
        // so far becomes a step, and the rest of it, this command included, a step that copies the table.
        const std::string gesture = open_step_name();
        begin_gesture_step(gesture.c_str(), StepReach::table);
    } else {
        join_open_step(reach);
    }
}

StepScope::~StepScope() {
    if (!own_) return;
    try {
        after_table_change(end_step());
    } catch (const std::bad_alloc&) {
        // Keeping the step needed memory there was none of: the change stands, unrecorded.
        note_table_changed();
    }
}

void begin_gesture_step(const char* name, StepReach reach) {
    if (step_open()) end_gesture_step();
    gesture_reach = reach;
    gesture_open = true;
    begin_step(name, reach);
}

void end_gesture_step() {
    view_state.gesture_step.clear();
    gesture_open = false;
    if (step_open()) after_table_change(end_step());
}

void note_gesture_changed() {
    if (step_open()) view_state.gesture_step = open_step_name();
}

namespace {

bool take_step(std::optional<StepTaken> (*take)(), const char* done, const char* nothing) {
    // Undo inside a gesture takes back what the gesture did so far; the rest of it is a step of its own.
    std::string gesture;
    if (step_open()) {
        gesture = open_step_name();
        end_gesture_step();
    }
    std::optional<StepTaken> step = take();
    if (step) {
        con.printf("%s: %s\n", done, step->name.c_str());
        after_table_change(step->change);
    } else {
        con.line(nothing);
    }
    if (!gesture.empty()) begin_gesture_step(gesture.c_str(), gesture_reach);
    return step.has_value();
}

}  // namespace

bool undo_command() { return take_step(undo_step, "Undo", "Nothing to undo"); }
bool redo_command() { return take_step(redo_step, "Redo", "Nothing to redo"); }
