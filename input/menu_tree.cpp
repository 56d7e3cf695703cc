// Building the popup menu tree, and the View entries that change while the program runs.
#include "input/menu_tree.h"

#include <GL/freeglut.h>

#include <algorithm>

#include "core/settings.h"
#include "input/menu.h"

namespace {

// The View menu as the window system holds it (0 before glutMenu or without a window) and its labels.
int view_menu = 0;
// Position i belongs to the code at position i of kViewCodes. The list holds three labels, or four
// while the points entry exists, and its size is the record of whether that entry exists.
std::vector<std::string> view_labels;

// Entries count from 1, as GLUT counts them, so entry 2 is view_labels[1]. The entry must already
// exist, as the index is not checked.
void set_view_entry(int entry, const char* label, int code) {
    view_labels[entry - 1] = label;
    // Without a window menu the label list alone changes, which is enough for scripts looking up a
    // path.
    if (!view_menu) return;
    // GLUT changes entries of the current menu only, so the View menu is made current for the call
    // and the former one is put back afterwards.
    int current = glutGetMenu();
    glutSetMenu(view_menu);
    glutChangeToMenuEntry(entry, label, code);
    glutSetMenu(current);
}

// Starts the list afresh from the flags, so it can be called again at any time: three labels in
// the 3-D view, a fourth in the flat one.
void lay_out_view_labels() {
    view_labels = {"Axes", flat_entry_label(), log_entry_label()};
    if (flat) view_labels.emplace_back(points_entry_label());
}

}  // namespace

const char* flat_entry_label() { return flat ? "3-D" : "Flat"; }
const char* log_entry_label() { return logpos ? "Lin Freq" : "Log Freq"; }
const char* points_entry_label() { return bps ? "Contours" : "Breakpoints"; }

const std::vector<std::string>& view_menu_labels() { return view_labels; }

void relabel_view_menu() {
    set_view_entry(2, flat_entry_label(), kMenuFlat);
    set_view_entry(3, log_entry_label(), kMenuLogFreq);
    // The size test keeps set_view_entry from writing past a list of three labels.
    if (view_labels.size() > 3) set_view_entry(4, points_entry_label(), kMenuBreakpoints);
}

void add_points_entry() {
    if (view_labels.size() > 3) return;
    // The list is updated before the window test, so it is right with or without a menu.
    view_labels.emplace_back(points_entry_label());
    if (!view_menu) return;
    int current = glutGetMenu();
    glutSetMenu(view_menu);
    // Lands in place 4, behind the three lasting entries; remove_points_entry relies on that
    // number.
    glutAddMenuEntry(points_entry_label(), kMenuBreakpoints);
    glutSetMenu(current);
}

void remove_points_entry() {
    if (view_labels.size() <= 3) return;
    view_labels.pop_back();
    if (!view_menu) return;
    int current = glutGetMenu();
    glutSetMenu(view_menu);
    // GLUT renumbers the entries behind a removed one, but this is the last, so entries 2 and 3
    // keep their places.
    glutRemoveMenuItem(4);
    glutSetMenu(current);
}

void reset_menu_tree() {
    // With the id at 0 the functions above stop calling GLUT and work on the labels alone.
    view_menu = 0;
    lay_out_view_labels();
}

namespace {

// The menu tree as data: the popup is built from it and a script finds its entries in it.
constexpr MenuEntry kSelectMenu[] = {{"Left ", kMenuSelectLeft},
                                     {"Right ", kMenuSelectRight},
                                     {"Partial ", kMenuSelectPartial},
                                     {"All ", kMenuSelectAll},
                                     {"Partial Inverted ", kMenuSelectPartialInverted},
                                     {"All Inverted ", kMenuSelectAllInverted},
                                     {"None ", kMenuSelectNone},
                                     {"Pick...", kMenuPick}};
constexpr MenuEntry kFadeMenu[] = {{"In", kMenuFadeIn}, {"Out", kMenuFadeOut}};
constexpr MenuEntry kShiftMenu[] = {{"Gain...", kMenuGain}, {"Pitch...", kMenuPitch}, {"Time...", kMenuTime}};
constexpr MenuEntry kGenerateMenu[] = {
    {"Replicate...", kMenuReplicate}, {"Harmonics...", kMenuHarmonics}, {"Arbitrary...", kMenuArbitrary}};
// A row with a submenu has code 0, since choosing it only opens the submenu. The spans point at
// the arrays above, which therefore have to be defined first.
constexpr MenuEntry kProcessMenu[] = {{"Fade", 0, kFadeMenu},          {"Shift", 0, kShiftMenu},
                                      {"Scale...", kMenuScale},       {"Mirror...", kMenuMirror},
                                      {"Retro...", kMenuRetro},       {"Envelope...", kMenuEnvelope}};
constexpr MenuEntry kEditMenu[] = {{"Select ", 0, kSelectMenu}, {"Split", kMenuSplit},   {"Join", kMenuJoin},
                                   {"Remove", kMenuRemove},     {"Extend...", kMenuExtend}, {"Merge", kMenuMerge},
                                   {"Generate", 0, kGenerateMenu}, {"Undo", kMenuUndo},  {"Redo", kMenuRedo}};
constexpr MenuEntry kPartialsExportMenu[] = {{"All...", kMenuExportPartialsAll},
                                             {"Selected...", kMenuExportPartialsSelected}};
// Labels such as "All..." recur in several submenus, so a label names a command only together with
// the path to it.
constexpr MenuEntry kCmixMenu[] = {{"All...", kMenuCmixAll}, {"Selected...", kMenuCmixSelected}};
constexpr MenuEntry kSpearMenu[] = {{"All...", kMenuSpearAll}, {"Selected...", kMenuSpearSelected}};
constexpr MenuEntry kSdifMenu[] = {{"All...", kMenuSdifAll},
                                   {"Selected...", kMenuSdifSelected},
                                   {"Binary All...", kMenuSdifBinaryAll},
                                   {"Binary Selected...", kMenuSdifBinarySelected}};
constexpr MenuEntry kExportMenu[] = {{"Partials", 0, kPartialsExportMenu}, {"Cmix", 0, kCmixMenu},
                                     {"SPEAR", 0, kSpearMenu},             {"SDIF", 0, kSdifMenu},
                                     {"Save", kMenuSave},                  {"Save As...", kMenuSaveAs},
                                     {"Open...", kMenuOpen},               {"Revert...", kMenuRevert}};
constexpr MenuEntry kSynthMenu[] = {{"All...", kMenuSynthAll}, {"Selected...", kMenuSynthSelected}};
constexpr MenuEntry kPlayMenu[] = {{"All", kMenuPlayAll}, {"Selected", kMenuPlaySelected}, {"Zone", kMenuPlayZone}};
// The View menu's entries change with the view: its place holds no entries here (see view_menu_labels).
constexpr MenuEntry kMainMenu[] = {{"Lumentrove", kMenuTitle},   {"View", kViewMenuCode},
                                   {"Edit", 0, kEditMenu},       {"Process", 0, kProcessMenu},
                                   {"Export", 0, kExportMenu},   {"Synth", 0, kSynthMenu},
                                   {"Play", 0, kPlayMenu},       {"Quit", kMenuQuit}};

// Must keep the order of lay_out_view_labels; the last code goes unused while there are only three
// labels.
constexpr int kViewCodes[] = {kMenuAxes, kMenuFlat, kMenuLogFreq, kMenuBreakpoints};

// Expects view_labels to be laid out already. It stores the id in view_menu, which lets later
// label changes reach the window.
int build_view_menu() {
    view_menu = glutCreateMenu(menu_select);
    for (std::size_t i = 0; i < view_labels.size(); ++i) glutAddMenuEntry(view_labels[i].c_str(), kViewCodes[i]);
    return view_menu;
}

// Builds a menu and, first, its submenus (the window system needs a submenu before its parent names it).
int build_menu(std::span<const MenuEntry> entries) {
    // One slot for each entry, in the same order: the id of its submenu, or 0 for a command. GLUT
    // ids start at 1, so 0 is free for this.
    std::vector<int> subs;
    for (const MenuEntry& e : entries)
        subs.push_back(!e.submenu.empty() ? build_menu(e.submenu) : e.code == kViewMenuCode ? build_view_menu() : 0);
    // Created after the submenus because glutCreateMenu makes the new menu current, and the
    // entries below are added to whichever menu is current.
    int id = glutCreateMenu(menu_select);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The id is tested rather than the submenu span, since the View entry has an empty span
        // but a menu of its own.
        if (subs[i]) glutAddSubMenu(entries[i].label, subs[i]);
        else glutAddMenuEntry(entries[i].label, entries[i].code);
    }
    return id;
}

// A label as the popup shows it, without the blanks some labels carry at their end.
std::string_view shown(std::string_view label) {
    while (!label.empty() && label.back() == ' ') label.remove_suffix(1);
    // Still refers to the caller's characters, so it must not outlive the label.
    return label;
}

}  // namespace

std::span<const MenuEntry> main_menu_entries() { return kMainMenu; }

// Goes down one level for each label: "Process", "Shift", "Gain..." passes from the main menu
// through kProcessMenu and kShiftMenu and ends at kMenuGain.
std::optional<int> menu_code_of(std::span<const std::string> path) {
    std::span<const MenuEntry> level = kMainMenu;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const bool last = i + 1 == path.size();
        // Both sides lose their trailing blanks, so "Select" finds "Select "; otherwise the match
        // is exact, including case and dots.
        auto it = std::find_if(level.begin(), level.end(),
                               [&](const MenuEntry& e) { return shown(e.label) == shown(path[i]); });
        if (it == level.end()) return std::nullopt;
        // Comes before the test for the last label, because the View entry has no submenu span and
        // would otherwise pass for a command with code -1.
        if (it->code == kViewMenuCode) {
            // Exactly one label must follow: "View" alone gives nothing, and so does a path that
            // goes on beyond the View entry.
            if (i + 2 != path.size()) return std::nullopt;
            for (std::size_t k = 0; k < view_labels.size(); ++k)
                if (view_labels[k] == shown(path[i + 1])) return kViewCodes[k];
            return std::nullopt;
        }
        if (last) {
            // A path that stops at a submenu, such as "Edit" alone, names no command.
            if (!it->submenu.empty()) return std::nullopt;
            return it->code;
        }
        // For a command this is an empty level, so a path that continues past one, such as "Quit"
        // and then another label, finds nothing on the next turn.
        level = it->submenu;
    }
    // Reached only by an empty path.
    return std::nullopt;
}

void glutMenu() {
    // Has to come first, as build_view_menu takes its entries from these labels. The main menu is
    // created last and so is the current menu on return, ready for the caller to attach.
    lay_out_view_labels();
    build_menu(kMainMenu);
}
