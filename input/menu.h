// The popup menu: the tree of command menus on the right mouse button and the one callback they share.
#pragma once

// Item codes of the menu entries.
enum MenuCode : int {
    kMenuTitle = 0,
    kMenuAxes = 1,
    kMenuFlat = 2,
    kMenuLogFreq = 3,
    kMenuBreakpoints = 4,
    kMenuSelectLeft = 5,
    kMenuSelectRight = 6,
    kMenuSelectPartial = 7,
    kMenuSelectAll = 8,
    kMenuSelectPartialInverted = 9,
    kMenuSelectAllInverted = 10,
    kMenuSplit = 11,
    kMenuJoin = 12,
    kMenuRemove = 13,
    kMenuExtend = 14,
    kMenuMerge = 15,
    kMenuFadeIn = 16,
    kMenuFadeOut = 17,
    kMenuGain = 18,
    kMenuPitch = 19,
    kMenuTime = 20,
    kMenuScale = 21,
    kMenuMirror = 22,
    kMenuRetro = 23,
    kMenuExportPartialsAll = 24,
    kMenuExportPartialsSelected = 25,
    kMenuSynthAll = 27,
    kMenuSynthSelected = 28,
    kMenuQuit = 29,
    kMenuSelectNone = 30,
    kMenuCmixAll = 34,
    kMenuCmixSelected = 35,
    kMenuEnvelope = 37,
    kMenuPlayAll = 71,
    kMenuPlaySelected = 72,
    kMenuSpearAll = 73,
    kMenuSpearSelected = 74,
    kMenuPlayZone = 75,
    kMenuHarmonics = 80,
    kMenuReplicate = 81,
    kMenuArbitrary = 82,
    kMenuSdifAll = 83,
    kMenuSdifSelected = 84,
    kMenuSdifBinaryAll = 85,
    kMenuSdifBinarySelected = 86,
    kMenuPick = 101,
    kMenuUndo = 120,
    kMenuRedo = 121,
    kMenuSave = 130,
    kMenuSaveAs = 131,
    kMenuOpen = 132,
    kMenuRevert = 133,
};

// Builds the fifteen menus, the View labels chosen from flat, bps and logpos; the main menu is left current and
// detached. Once, after the window exists and the view options are known.
void glutMenu();
// The menu callback: reads the modifiers held during the selection, runs the command, redraws when it asks.
void menu_select(int code);
// The command of `code` as the callback runs it, with the modifier value read for it (Shift 1, Ctrl 2, Alt 4):
// prints the modifier notice, dispatches, holds the dialogue on the console. Returns whether a redraw is due.
// "default" for an unknown code.
bool run_menu_command(int code, int mods);
