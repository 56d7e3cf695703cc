// Menu commands of the title entry, the View and Select menus, and Quit.
#include <cstdlib>
#include <string>

#include "core/console.h"
#include "core/document_state.h"
#include "core/selection_state.h"
#include "core/settings.h"
#include "core/sysinfo.h"
#include "edit/selection.h"
#include "formats/recovery.h"
#include "input/menu.h"
#include "input/dialogue.h"
#include "input/menu_commands.h"
#include "input/menu_tree.h"
#include "view/camera.h"
#include "view/view_state.h"

namespace {

bool title_entry(const MenuContext&) {
    const std::string dashes(45, '-');
    con.line(dashes);
    con.printf("%s %s ", app_name, version);
    con.printf("on %d-phys.", gCpuInfo.physical);
    con.printf(" %d-log.CPU", gCpuInfo.logical);
    con.printf(" %s", gCpuInfo.brand.c_str());
    con.print("\n");
    con.line(dashes);
    return true;
}

bool toggle_axes(const MenuContext&) {
    con.print("View: Axes  ");
    coord = !coord;
    clo = 0;
    return true;
}

// Entering the flat view keeps the 3-D angles in the saved half of rot and looks straight at the plot; leaving
// it brings them back.
bool toggle_flat(const MenuContext&) {
    flat = !flat;
    if (flat) {
        // rot[0] and rot[1] are the live angles, rot[2] and rot[3] the saved ones: {30, 45, 0, 0}
        // becomes {0, 0, 30, 45}, and the other branch turns it back. The save must come before
        // the zeroing.
        rot[2] = rot[0];
        rot[3] = rot[1];
        rot[0] = rot[1] = 0;
        if (!clo) add_points_entry();
    } else {
        rot[0] = rot[2];
        rot[1] = rot[3];
        rot[2] = rot[3] = 0;
        remove_points_entry();
    }
    clo = 0;
    relabel_view_menu();
    // Picking converts through the matrices of the view it sees: renew them now, before the next frame.
    compute_frame();
    con.printf("View: %s\n", flat ? "Flat" : "Perspective");
    return true;
}

// Prints the new flag, 1 for logarithmic and 0 for linear, then relabels entry 3 with the opposite
// axis: once logpos is set it reads Lin Freq.
bool toggle_log(const MenuContext&) {
    logpos = !logpos;
    con.printf("%d\t", logpos);
    con.printf("View: %s Frequency\n", logpos ? "Log" : "Lin");
    relabel_view_menu();
    clo = 0;
    return true;
}

bool toggle_points(const MenuContext&) {
    con.print("View: Breakpoints\t ");
    // bps changes only in the flat view, the view that has entry 4; in the 3-D view the command
    // leaves the flag as it is and just refreshes the labels.
    if (flat) bps = !bps;
    relabel_view_menu();
    clo = 0;
    return true;
}

bool menu_select_left(const MenuContext&) {
    con.print("Select: Left\t ");
    select_left();
    return true;
}
bool menu_select_right(const MenuContext&) {
    con.print("Select: Right\t ");
    select_right();
    return true;
}
bool menu_select_partials(const MenuContext&) {
    con.print("Select: Partial(s)\t ");
    select_partials();
    return true;
}
bool menu_select_all(const MenuContext&) {
    con.print("Select: All\t ");
    if (!selection_mode()) {
        con.refuse(kSwitchToEditingMode);
        return false;
    }
    con.line("Select All");
    select_all();
    sweepSelect = 1;
    return true;
}
bool menu_select_p_inverted(const MenuContext&) {
    con.print("Select: Partial Inverted\t ");
    select_p_inverted();
    return true;
}
bool menu_select_inverted(const MenuContext&) {
    con.print("Select: All Inverted\t ");
    select_inverted();
    return true;
}
bool menu_select_none(const MenuContext&) {
    con.print("Select: None     ");
    select_none();
    return true;
}

// With changes since the file was opened (or last saved) the user confirms first; "n" keeps the program running.
bool quit(const MenuContext&) {
    if (table_has_unsaved_changes()) {
        if (con.ask_yes_no("Lumentrove> Quit with unsaved changes? (y/n) ") != 'y') {
            con.line("Command cancelled");
            return false;
        }
        // The changes are given up: no copy is left, nor written again as the window goes at the exit.
        remove_recovery();
        stop_recovery();
    }
    con.line("Lumentrove QUIT");
    if (release_audio_midi) release_audio_midi();
    con.flush();
    std::exit(0);
}

// Pairs each menu code with its handler. Only the seven selection commands carry a step name; the
// title, the view toggles and Quit carry kNoStep.
constexpr MenuBinding kViewCommands[] = {
    {kMenuTitle, title_entry, kNoStep},
    {kMenuAxes, toggle_axes, kNoStep},
    {kMenuFlat, toggle_flat, kNoStep},
    {kMenuLogFreq, toggle_log, kNoStep},
    {kMenuBreakpoints, toggle_points, kNoStep},
    {kMenuSelectLeft, menu_select_left, "Select: Left"},
    {kMenuSelectRight, menu_select_right, "Select: Right"},
    {kMenuSelectPartial, menu_select_partials, "Select: Partial(s)"},
    {kMenuSelectAll, menu_select_all, "Select: All"},
    {kMenuSelectPartialInverted, menu_select_p_inverted, "Select: Partial Inverted"},
    {kMenuSelectAllInverted, menu_select_inverted, "Select: All Inverted"},
    {kMenuSelectNone, menu_select_none, "Select: None"},
    {kMenuQuit, quit, kNoStep},
};

}  // namespace

std::span<const MenuBinding> view_menu_commands() { return kViewCommands; }
