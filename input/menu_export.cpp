// Menu commands of the Export menu: LISP partial lists, RTcmix scores, SPEAR texts and SDIF texts.
#include <string>

#include "live/live_state.h"
#include "core/console.h"
#include "core/selection_state.h"
#include "core/settings.h"
#include "core/table.h"
#include "formats/lisp_writer.h"
#include "formats/rtcmix_writer.h"
#include "formats/sdif_binary_writer.h"
#include "formats/sdif_save.h"
#include "formats/sdif_writer.h"
#include "formats/spear_writer.h"
#include "input/dialogue.h"
#include "input/menu.h"
#include "input/menu_commands.h"
#include "input/open_file.h"
#include "view/window.h"

namespace {

// The window title names the file once the partial list has one.
bool export_partials_all(const MenuContext&) {
    preamble();
    con.print("Export: Partials: All... ");
    con.line("Export All");
    std::string name;
    audiosculpt3d(name);
    // The name starts empty, and if it is still empty after the call the title stays as it was.
    if (!name.empty()) {
        // The text is stored in title first, so the pointer handed to the window comes from a
        // string that outlives this call.
        title = std::string(app_name) + ": " + name;
        set_window_title(title.c_str());
    }
    return false;
}

bool export_partials_selected(const MenuContext&) {
    preamble();
    con.print("Export: Partials: Selected... ");
    con.line("Export Selected");
    // The refusal comes before the writer is called, so without a selection audiosculpt3ds does
    // not run.
    if (!selected_or_report("Error: nothing selected: Export Selected needs selected breakpoints")) return false;
    audiosculpt3ds();
    return false;
}

bool export_cmix_all(const MenuContext&) {
    preamble();
    con.print("Export: Cmix -all partials\t ");
    wavetable(sndstart, sndlen, maxamp);
    // True makes menu_select post a redisplay. The partial-list and binary SDIF exports return
    // false and post none.
    return true;
}

bool export_cmix_selected(const MenuContext&) {
    preamble();
    con.print("Export: Cmix -selected partials\t ");
    // Same order as the partial-list export: label, selection test, then the writer.
    if (!selected_or_report("nothing selected: the score needs selected breakpoints")) return false;
    wavetables(sndstart, sndlen, maxamp);
    return true;
}

bool export_spear_all(const MenuContext&) {
    preamble();
    con.print("Export: SPEAR -all partials\t ");
    spear(sndstart, sndlen, maxamp);
    return true;
}

bool export_spear_selected(const MenuContext&) {
    preamble();
    con.print("Export: SPEAR -selected partials\t ");
    // The selection is not tested at this level; spears is called whatever its state.
    spears(sndstart, sndlen, maxamp);
    return true;
}

bool export_sdif_all(const MenuContext&) {
    preamble();
    con.print("Export: SDIF -all partials\t ");
    // Both SDIF text entries share this writer. The fourth argument tells them apart: 0 for all
    // partials, 1 for the selected ones.
    sdif(sndstart, sndlen, maxamp, 0, R);
    return true;
}

bool export_sdif_selected(const MenuContext&) {
    preamble();
    con.print("Export: SDIF -selected partials\t ");
    sdif(sndstart, sndlen, maxamp, 1, R);
    return true;
}

bool export_sdif_binary_all(const MenuContext&) {
    preamble();
    con.print("Export: SDIF -binary all partials\t ");
    // The binary writer takes the same 0 or 1 choice, but no start, length or amplitude from here.
    sdif_binary(0);
    return false;
}

bool export_sdif_binary_selected(const MenuContext&) {
    preamble();
    con.print("Export: SDIF -binary selected partials\t ");
    sdif_binary(1);
    return false;
}

// Save and Save As differ only in the flag, so both print their header and save through run_save.
bool save_entry(const MenuContext&) { return run_save(false); }
bool save_as_entry(const MenuContext&) { return run_save(true); }
// Open and Revert pass on their command's own answer about a redraw.
bool open_entry(const MenuContext&) { return open_command(); }
bool revert_entry(const MenuContext&) { return revert_command(); }

// Rows without a third field leave the step name null, so run_menu_binding builds one from the
// code: kMenuCmixAll becomes "Menu entry 34". Rows with kNoStep run without an undo step.
constexpr MenuBinding kExportCommands[] = {
    {kMenuExportPartialsAll, export_partials_all},
    {kMenuExportPartialsSelected, export_partials_selected},
    {kMenuCmixAll, export_cmix_all},
    {kMenuCmixSelected, export_cmix_selected},
    {kMenuSpearAll, export_spear_all},
    {kMenuSpearSelected, export_spear_selected},
    {kMenuSdifAll, export_sdif_all},
    {kMenuSdifSelected, export_sdif_selected},
    {kMenuSdifBinaryAll, export_sdif_binary_all, kNoStep},
    {kMenuSdifBinarySelected, export_sdif_binary_selected, kNoStep},
    {kMenuSave, save_entry, kNoStep},
    {kMenuSaveAs, save_as_entry, kNoStep},
    {kMenuOpen, open_entry, kNoStep},
    {kMenuRevert, revert_entry, kNoStep},
};

}  // namespace

// Defined outside the unnamed namespace because menu_commands.h declares it for callers beyond
// this menu.
bool run_save(bool ask_name) {
    preamble();
    con.print(ask_name ? "Export: Save As...\t " : "Export: Save\t ");
    con.line(ask_name ? "Save As" : "Save");
    save_table(ask_name);
    return false;
}

// The span points into a constant array that lasts for the whole run, so callers may keep it.
std::span<const MenuBinding> export_menu_commands() { return kExportCommands; }
