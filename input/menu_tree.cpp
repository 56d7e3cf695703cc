// Building the popup menu tree, and the View entries that change while the program runs.
#include "input/menu_tree.h"

#include <GL/freeglut.h>

#include "core/settings.h"
#include "input/menu.h"

namespace {

// The View menu as the window system holds it (0 before glutMenu or without a window) and its labels.
int view_menu = 0;
std::vector<std::string> view_labels;

void set_view_entry(int entry, const char* label, int code) {
    view_labels[entry - 1] = label;
    if (!view_menu) return;
    int current = glutGetMenu();
    glutSetMenu(view_menu);
    glutChangeToMenuEntry(entry, label, code);
    glutSetMenu(current);
}

void lay_out_view_labels() {
    view_labels = {"Axes", flat_entry_label(), log_entry_label()};
    if (flat) view_labels.emplace_back(points_entry_label());
}

int make_menu(std::initializer_list<std::pair<const char*, int>> entries) {
    int id = glutCreateMenu(menu_select);
    for (auto [label, code] : entries) glutAddMenuEntry(label, code);
    return id;
}

}  // namespace

const char* flat_entry_label() { return flat ? "3-D" : "Flat"; }
const char* log_entry_label() { return logpos ? "Lin Freq" : "Log Freq"; }
const char* points_entry_label() { return bps ? "Contours" : "Breakpoints"; }

const std::vector<std::string>& view_menu_labels() { return view_labels; }

void relabel_view_menu() {
    set_view_entry(2, flat_entry_label(), kMenuFlat);
    set_view_entry(3, log_entry_label(), kMenuLogFreq);
    if (view_labels.size() > 3) set_view_entry(4, points_entry_label(), kMenuBreakpoints);
}

void add_points_entry() {
    if (view_labels.size() > 3) return;
    view_labels.emplace_back(points_entry_label());
    if (!view_menu) return;
    int current = glutGetMenu();
    glutSetMenu(view_menu);
    glutAddMenuEntry(points_entry_label(), kMenuBreakpoints);
    glutSetMenu(current);
}

void remove_points_entry() {
    if (view_labels.size() <= 3) return;
    view_labels.pop_back();
    if (!view_menu) return;
    int current = glutGetMenu();
    glutSetMenu(view_menu);
    glutRemoveMenuItem(4);
    glutSetMenu(current);
}

void reset_menu_tree() {
    view_menu = 0;
    lay_out_view_labels();
}

void glutMenu() {
    lay_out_view_labels();
    int select = make_menu({{"Left ", kMenuSelectLeft},
                            {"Right ", kMenuSelectRight},
                            {"Partial ", kMenuSelectPartial},
                            {"All ", kMenuSelectAll},
                            {"Partial Inverted ", kMenuSelectPartialInverted},
                            {"All Inverted ", kMenuSelectAllInverted},
                            {"None ", kMenuSelectNone},
                            {"Pick...", kMenuPick}});
    view_menu = glutCreateMenu(menu_select);
    glutAddMenuEntry("Axes", kMenuAxes);
    glutAddMenuEntry(flat_entry_label(), kMenuFlat);
    glutAddMenuEntry(log_entry_label(), kMenuLogFreq);
    if (flat) glutAddMenuEntry(points_entry_label(), kMenuBreakpoints);
    int fade = make_menu({{"In", kMenuFadeIn}, {"Out", kMenuFadeOut}});
    int shift = make_menu({{"Gain...", kMenuGain}, {"Pitch...", kMenuPitch}, {"Time...", kMenuTime}});
    int generate = make_menu({{"Replicate...", kMenuReplicate},
                              {"Harmonics...", kMenuHarmonics},
                              {"Arbitrary...", kMenuArbitrary}});
    int process = glutCreateMenu(menu_select);
    glutAddSubMenu("Fade", fade);
    glutAddSubMenu("Shift", shift);
    glutAddMenuEntry("Scale...", kMenuScale);
    glutAddMenuEntry("Mirror...", kMenuMirror);
    glutAddMenuEntry("Retro...", kMenuRetro);
    glutAddMenuEntry("Envelope...", kMenuEnvelope);
    int edit = glutCreateMenu(menu_select);
    glutAddSubMenu("Select ", select);
    glutAddMenuEntry("Split", kMenuSplit);
    glutAddMenuEntry("Join", kMenuJoin);
    glutAddMenuEntry("Remove", kMenuRemove);
    glutAddMenuEntry("Extend...", kMenuExtend);
    glutAddMenuEntry("Merge", kMenuMerge);
    glutAddSubMenu("Generate", generate);
    glutAddMenuEntry("Undo", kMenuUndo);
    glutAddMenuEntry("Redo", kMenuRedo);
    int partials_export = make_menu({{"All...", kMenuExportPartialsAll}, {"Selected...", kMenuExportPartialsSelected}});
    int cmix = make_menu({{"All...", kMenuCmixAll}, {"Selected...", kMenuCmixSelected}});
    int spear = make_menu({{"All...", kMenuSpearAll}, {"Selected...", kMenuSpearSelected}});
    int sdif = make_menu({{"All...", kMenuSdifAll},
                          {"Selected...", kMenuSdifSelected},
                          {"Binary All...", kMenuSdifBinaryAll},
                          {"Binary Selected...", kMenuSdifBinarySelected}});
    int export_menu = glutCreateMenu(menu_select);
    glutAddSubMenu("Partials", partials_export);
    glutAddSubMenu("Cmix", cmix);
    glutAddSubMenu("SPEAR", spear);
    glutAddSubMenu("SDIF", sdif);
    glutAddMenuEntry("Save", kMenuSave);
    glutAddMenuEntry("Save As...", kMenuSaveAs);
    glutAddMenuEntry("Open...", kMenuOpen);
    glutAddMenuEntry("Revert...", kMenuRevert);
    int synth = make_menu({{"All...", kMenuSynthAll}, {"Selected...", kMenuSynthSelected}});
    int play = make_menu({{"All", kMenuPlayAll}, {"Selected", kMenuPlaySelected}, {"Zone", kMenuPlayZone}});
    glutCreateMenu(menu_select);
    glutAddMenuEntry("Lumentrove", kMenuTitle);
    glutAddSubMenu("View", view_menu);
    glutAddSubMenu("Edit", edit);
    glutAddSubMenu("Process", process);
    glutAddSubMenu("Export", export_menu);
    glutAddSubMenu("Synth", synth);
    glutAddSubMenu("Play", play);
    glutAddMenuEntry("Quit", kMenuQuit);
}
