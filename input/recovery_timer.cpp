// The recovery timer on the window thread.
#include "input/recovery_timer.h"

#include <GL/freeglut.h>

#include <chrono>
#include <cstdio>

#include "live/signal_release.h"
#include "core/console.h"
#include "core/document_state.h"
#include "core/undo_history.h"
#include "formats/recovery.h"
#include "view/view_state.h"
#include "view/window.h"

namespace {

constexpr unsigned kTurnMs = 200;

// The program ends without a question: the copy brought up to date and named on stderr.
void keep_unsaved_changes() {
    con.flush();
    if (auto copy = bring_recovery_up_to_date())
        std::fprintf(stderr, "Unsaved changes kept in the recovery copy %s\n", copy->c_str());
    else if (table_has_unsaved_changes() && !recovery_file().empty())
        std::fprintf(stderr, "Cannot write the recovery copy %s\n", recovery_file().c_str());
    std::fflush(stderr);
}

// True when the program ends now (an ending signal was let go).
bool turn() {
    if (ending_signal_waiting()) {
        keep_unsaved_changes();
        release_ending_signal();
        return true;
    }
    // A gesture or a dialogue in the middle of a command: the table is not what a finished command left.
    if (!step_open() && !view_state.answer_wait) recovery_tick(std::chrono::steady_clock::now());
    return false;
}

void recovery_timer(int) {
    if (!turn()) glutTimerFunc(kTurnMs, recovery_timer, 0);
}

}  // namespace

void start_recovery_timer() {
    if (recovery_file().empty()) return;
    set_signal_waits_for_window(true);
    on_window_gone = keep_unsaved_changes;
    glutTimerFunc(kTurnMs, recovery_timer, 0);
}

void run_recovery_timer_turn() { turn(); }
