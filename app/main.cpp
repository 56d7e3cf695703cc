// Lumentrove's start-up sequence: command line, banner, load and evaluate, sound, window, event loop; or a run
// without a window.
#include <cstdio>
#include <iostream>

#include "live/live_setup.h"
#include "live/signal_release.h"
#include "live/play_model.h"
#include "live/transport.h"
#include "core/console.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/table.h"
#include "core/terminal_input.h"
#include "formats/recovery.h"
#include "input/callbacks.h"
#include "input/recovery_timer.h"
#include "input/script_mode.h"
#include "core/selection_state.h"
#include "view/window.h"

namespace {

// Sound before the window: playback state, the live generators, MIDI, the sine table and the float-buffer
// player.
void start_audio_midi() {
    STOP = 0;
    method = 0;
    live_gain = 0.2f;
    start_live_sound();
}

int run(int argc, char** argv) {
    // Before any thread starts: a signal then ends the program only after sound and MIDI are closed.
    start_signal_release();
    // Answers come from the terminal, or from the window once it is open, whichever answers first.
    attach_terminal_input();
    // Every fatal exit from here on releases whatever sound and MIDI exist by then.
    release_audio_midi = cleanupAudioMIDI;
    reset_selection_state();
    read_command_line(argc, argv);
    print_banner();
    load_window_analysis();  // the readers, and the offer of a recovery copy
    evaluate_table();
    print_working_folder();
    start_audio_midi();
    create_window(argv[0]);
    install_input_callbacks();
    start_recovery_timer();
    if (partials > 0) {
        deselect_all();
        reset_peval_spares();
        sweepSelect = 0;
        title = std::string(app_name) + ": " + afname;
        set_window_title(title.c_str());
    }
    publish_play_model();  // the selection as the window starts
    run_event_loop();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // Scripts and batch jobs take a path of their own: no window, no sound, no recovery copy.
        if (runs_without_window(argc, argv)) return run_without_window(argc, argv);
        return run(argc, argv);
    } catch (const ExitRequest& e) {
        std::cout.flush();
        return e.status;
    }
}
