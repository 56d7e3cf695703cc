// Keys that change the selection: extensions, whole partials, inversions, the time band, remainder and trailer,
// one breakpoint more or less, and select all.
#include "core/console.h"
#include "core/selection_state.h"
#include "core/table.h"
#include "edit/selection.h"
#include "input/dialogue.h"
#include "input/key_table.h"

namespace {

// A selection command announced by its label (printed without a newline: the command may add to the line).
template <void (*Command)()>
bool labelled(const char* label) {
    con.print(label);
    Command();
    return true;
}

bool select_left_key(const KeyEvent&) { return labelled<select_left>("Select: Left\t "); }
bool select_trailer_key(const KeyEvent&) { return labelled<select_trailer>("Select: Trailing Left\t "); }
bool select_partials_key(const KeyEvent&) { return labelled<select_partials>("Select: Partial(s)\t "); }
bool select_inverted_key(const KeyEvent&) { return labelled<select_inverted>("Select: All Inverted\t "); }
bool select_p_inverted_key(const KeyEvent&) { return labelled<select_p_inverted>("Select: Inverted\t "); }

bool ctrl_l_key(const KeyEvent&) {
    con.print("^l\t ");
    con.wip();
    return false;
}

// r and R echo themselves and the modifiers; only Alt+r and Shift+Alt+R select.
bool r_key(const KeyEvent& e) {
    con.line("r");
    con.printf("%d\n", e.mods);
    if (e.mods == kAltMod) labelled<select_right>("Select: Right\t ");
    return true;
}
bool upper_r_key(const KeyEvent& e) {
    con.line("R");
    con.printf("%d\n", e.mods);
    if (e.mods == kShiftAltMod) labelled<select_remainder>("Select: Remainder\t ");
    return true;
}

bool select_vertical_key(const KeyEvent&) {
    if (!sweepSelect && !selected) {
        con.refuse("No sweep-selection found: select breakpoints first");
        return false;
    }
    select_vertical();
    return true;
}

bool select_all_key(const KeyEvent&) {
    con.line("<ctrl>a|A");
    if (!selection_mode()) {
        con.refuse(kSwitchToEditingMode);
        return false;
    }
    con.line("Select All");
    select_all();
    con.line("a|A");
    return true;
}
bool a_key(const KeyEvent&) {
    con.line("a|A");
    return false;
}

// [ and ] grow the selection by one breakpoint at its left or right end, with Alt shrink it.
template <void (*More)(), void (*Less)()>
bool one_more_or_less(const KeyEvent& e) {
    if (!editing_mode() || !(selected || sweepSelect)) return false;
    if (e.mods == kAltMod)
        Less();
    else
        More();
    refresh_logfreq();
    return true;
}

constexpr char kCtrlL = 'l' & 0x1f;  // Ctrl+l arrives as the control character

constexpr KeyBinding kSelectionKeys[] = {
    {'l', kAltMod, select_left_key, "Select: Left"},
    {'L', kShiftAltMod, select_trailer_key, "Select: Trailing Left"},
    {'l', kCtrlMod, ctrl_l_key, kNoStep},
    {kCtrlL, kCtrlMod, ctrl_l_key, kNoStep},
    {'r', kAnyMods, r_key, "Select: Right"},
    {'R', kAnyMods, upper_r_key, "Select: Remainder"},
    {'p', kAltMod, select_partials_key, "Select: Partial(s)"},
    {'n', kAltMod, select_inverted_key, "Select: All Inverted"},
    {'m', kAltMod, select_p_inverted_key, "Select: Inverted"},
    {'v', kAltMod, select_vertical_key, "Select: Vertical"},
    {'a', kAltMod, select_all_key, "Select: All"},
    {'a', kAnyMods, a_key, kNoStep},
    {'[', kAnyMods, one_more_or_less<oneMoreL, oneLessL>, "Select: One More or Less Left"},
    {']', kAnyMods, one_more_or_less<oneMoreR, oneLessR>, "Select: One More or Less Right"},
};

}  // namespace

std::span<const KeyBinding> selection_keys() { return kSelectionKeys; }
