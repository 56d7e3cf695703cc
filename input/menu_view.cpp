// Menu commands of the title entry, the View and Select menus, and Quit.
#include <cstdlib>
#include <string>

#include "core/console.h"
#include "core/selection_state.h"
#include "core/settings.h"
#include "core/sysinfo.h"
#include "input/menu.h"
#include "input/menu_commands.h"
#include "input/menu_tree.h"
#include "view/camera.h"
#include "view/selection.h"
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
        con.line("Switch to Editing Mode");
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

[[noreturn]] bool quit(const MenuContext&) {
    con.line("Lumentrove QUIT");
    if (release_audio_midi) release_audio_midi();
    con.flush();
    std::exit(0);
}

constexpr MenuBinding kViewCommands[] = {
    {kMenuTitle, title_entry},
    {kMenuAxes, toggle_axes},
    {kMenuFlat, toggle_flat},
    {kMenuLogFreq, toggle_log},
    {kMenuBreakpoints, toggle_points},
    {kMenuSelectLeft, menu_select_left},
    {kMenuSelectRight, menu_select_right},
    {kMenuSelectPartial, menu_select_partials},
    {kMenuSelectAll, menu_select_all},
    {kMenuSelectPartialInverted, menu_select_p_inverted},
    {kMenuSelectAllInverted, menu_select_inverted},
    {kMenuSelectNone, menu_select_none},
    {kMenuQuit, quit},
};

}  // namespace

std::span<const MenuBinding> view_menu_commands() { return kViewCommands; }
