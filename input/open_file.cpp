// Open..., Revert and the command line's list of files: the questions, the sound stopped, the reading, and the
// fresh start of everything that belonged to the analysis it replaces.
#include "input/open_file.h"

#include <string>

#include "live/live_state.h"
#include "live/float_player.h"
#include "live/render_buffer.h"
#include "live/transport.h"
#include "sound/window_hooks.h"
#include "core/console.h"
#include "core/document_state.h"
#include "core/file_list.h"
#include "core/selection_state.h"
#include "core/settings.h"
#include "core/table.h"
#include "core/undo_history.h"
#include "formats/export_file.h"
#include "formats/load.h"
#include "formats/recovery.h"
#include "formats/sdif_save.h"
#include "view/view_state.h"
#include "view/window.h"

namespace {

// True when there are no unsaved changes or the user lets them go; otherwise the command is cancelled.
bool changes_may_go() {
    if (!table_has_unsaved_changes()) return true;
    if (con.ask_yes_no("Lumentrove> Open another file with unsaved changes? (y/n) ") == 'y') return true;
    con.refuse("Command cancelled");
    return false;
}

// Nothing plays from the analysis about to be replaced.
void stop_sound() {
    if (fplayer.running) {
        fbstop1();
        fade_wait();
    }
    if (wgen.playing) stop();
    if (zgen.playing) zone_stop();
    set_idle_task(kIdleNone);
}

// What belonged to the analysis replaced starts afresh: its render, the picks and selection, the undo history,
// the view and the unsaved mark; the title names the new file. A new document (not a revert) also forgets the
// name it was saved to, so that Save never writes over the file of the one before.
void start_afresh(bool new_document) {
    detach_render_buffer();
    fplayer.position = 0;
    reset_selection_state();
    reset_peval_spares();
    reset_history();
    note_table_saved();
    if (new_document) reset_saves();
    reset_camera();
    for (auto& v : square) v = 0;
    for (auto& v : tfsquare) v = 0;
    for (auto& v : ztfsquare) v = 0;
    title = std::string(app_name) + ": " + afname;
    set_window_title(title.c_str());
}

// Reads `name` in place of the analysis; the list's position follows when the name is one of its files. Changes
// let go of take their recovery copy with them; a new document's own copy is offered.
bool read_in_place(const std::string& name, bool new_document) {
    stop_sound();
    const bool changes_go = table_has_unsaved_changes();
    if (!read_analysis_in_place(name)) return true;
    if (changes_go) remove_recovery();
    for (std::size_t i = 0; i < file_list.names.size(); ++i)
        if (file_list.names[i] == afname) file_list.current = i;
    start_afresh(new_document);
    if (new_document) offer_recovery_in_place();
    else start_recovery(afname);
    return true;
}

}  // namespace

bool open_command() {
    con.print("Export: Open...\t ");
    con.line("Open");
    if (!changes_may_go()) return false;
    auto name = ask_export_name("Enter file name: ");
    if (!name) return false;
    if (name->empty()) {
        con.refuse("Command cancelled");
        return false;
    }
    return read_in_place(*name, true);
}

bool revert_command() {
    con.print("Export: Revert...\t ");
    con.line("Revert");
    const std::string name = saved_name().empty() ? afname : saved_name();
    const char* losing = table_has_unsaved_changes() ? ", losing the changes" : "";
    if (con.ask_yes_no(format("Lumentrove> Read \"%s\" again from disk%s? (y/n) ", name.c_str(), losing)) != 'y') {
        con.refuse("Command cancelled");
        return false;
    }
    return read_in_place(name, false);
}

bool step_file_command(int direction) {
    const auto& names = file_list.names;
    if (names.size() < 2) {
        con.refuse("Lumentrove> Only one file was named on the command line");
        return false;
    }
    const long at = static_cast<long>(file_list.current) + direction;
    if (at < 0 || at >= static_cast<long>(names.size())) {
        con.refuse(direction > 0 ? "Lumentrove> No next file in the list" : "Lumentrove> No previous file in the list");
        return false;
    }
    con.printf("File %ld of %zu: %s\n", at + 1, names.size(), names[static_cast<std::size_t>(at)].c_str());
    if (!changes_may_go()) return false;
    // An unreadable file is stepped over: the next step goes on from it.
    file_list.current = static_cast<std::size_t>(at);
    return read_in_place(names[file_list.current], true);
}
