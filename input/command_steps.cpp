// Recording undo steps around commands and gestures, and the undo and redo commands.
#include "input/command_steps.h"

#include <new>
#include <optional>
#include <utility>

#include "core/console.h"
#include "core/document_state.h"

void after_table_change() { note_table_changed(); }

StepScope::StepScope(std::string name) : own_(!step_open()) {
    if (own_) begin_step(std::move(name));
}

StepScope::~StepScope() {
    if (!own_) return;
    try {
        if (end_step()) after_table_change();
    } catch (const std::bad_alloc&) {
        // Keeping the step needed memory there was none of: the change stands, unrecorded.
        note_table_changed();
    }
}

void begin_gesture_step(const char* name) {
    if (step_open()) end_gesture_step();
    begin_step(name);
}

void end_gesture_step() {
    if (step_open() && end_step()) after_table_change();
}

namespace {

bool take_step(std::optional<std::string> (*take)(), const char* done, const char* nothing) {
    // Undo inside a gesture takes back what the gesture did so far; the rest of it is a step of its own.
    std::string gesture;
    if (step_open()) {
        gesture = open_step_name();
        end_gesture_step();
    }
    std::optional<std::string> name = take();
    if (name) {
        con.printf("%s: %s\n", done, name->c_str());
        after_table_change();
    } else {
        con.line(nothing);
    }
    if (!gesture.empty()) begin_step(gesture);
    return name.has_value();
}

}  // namespace

bool undo_command() { return take_step(undo_step, "Undo", "Nothing to undo"); }
bool redo_command() { return take_step(redo_step, "Redo", "Nothing to redo"); }
