// Keys of their own: the shell escape, verbose output, keeping every second partial, the pick clearing Delete
// variants, and the keys that announce they do nothing yet.
#include <algorithm>

#include "core/console.h"
#include "core/selection_state.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/table.h"
#include "input/key_table.h"
#include "input/menu_commands.h"

namespace {

constexpr int kEscape = 27;
constexpr int kDelete = 127;
constexpr int kCtrlS = 19;  // the control character Ctrl+S types

bool save_key(const KeyEvent&) { return run_save(false); }

bool shell_key(const KeyEvent&) {
    shell_escape();
    return false;
}

bool toggle_verbose(const KeyEvent&) {
    verbose = !verbose;
    con.printf("%s shell\n", verbose ? "Verbose" : "Non-verbose");
    return false;
}

bool o_key(const KeyEvent&) {
    con.line("o|O");
    con.wip();
    return false;
}

bool braces_key(const KeyEvent&) {
    if (!editing_mode()) return false;
    con.wip();
    return false;
}

// Alt+7 keeps every second partial; never while a live generator reads the table.
bool keep_every_second(const KeyEvent&) {
    func1();
    con.printf("Kept every second partial; partials now: %d\n", partials);  // the list of starts needs d
    // Playback walks the leading candidates as partial indices, so their count follows the table.
    grow_side_arrays();
    numbOfCands = std::min(partials, 2047);
    compute_amp_range();
    recompute_times();
    recompute_all_pitch();
    recompute_all_phase();
    refresh_logfreq();
    deselect_all();
    return true;
}

void hide_method() {
    method = 0;
    gShowMethod = 0;
}

// Shift+Delete: register 2 becomes the only pick.
bool keep_second_pick(const KeyEvent&) {
    int* r = foundSubscriptions;
    if (r[4] == 2) {
        r[0] = r[2];
        r[1] = r[3];
        r[2] = r[3] = 0;
        r[4] = 1;
        hide_method();
        reset_peval_spares();
    }
    return true;
}

// Alt+Delete: register 1 stays the only pick.
bool keep_first_pick(const KeyEvent&) {
    int* r = foundSubscriptions;
    if (r[4] == 2) {
        r[2] = r[3] = 0;
        r[4] = 1;
        hide_method();
    }
    return true;
}

bool deselect_key(const KeyEvent&) {
    con.line("Deselect");
    deselect_all();
    reset_peval_spares();
    sweepSelect = 0;
    hide_method();
    return true;
}

// Delete: forget the picks; a redisplay only when there were some.
bool forget_picks(const KeyEvent&) {
    directSelect = 0;
    found = 0;
    int* r = foundSubscriptions;
    if (r[4] < 1) return false;
    r[0] = r[1] = r[2] = r[3] = 0;
    r[4] = 0;
    hide_method();
    return true;
}

constexpr KeyBinding kMiscKeys[] = {
    {kEscape, kAnyMods, shell_key, kNoStep},
    {'v', kAnyMods, toggle_verbose, kNoStep},
    {'o', kAnyMods, o_key, kNoStep},
    {'{', kAnyMods, braces_key, kNoStep},
    {'}', kAnyMods, braces_key, kNoStep},
    {'7', kAltMod, keep_every_second, "Keep every second partial"},
    {kCtrlS, kCtrlMod, save_key, kNoStep},
    {kDelete, kShiftMod, keep_second_pick, "Keep the second pick"},
    {kDelete, kAltMod, keep_first_pick, "Keep the first pick"},
    {kDelete, kCtrlMod, deselect_key, "Deselect"},
    {kDelete, kAnyMods, forget_picks, "Forget the picks"},
};

}  // namespace

std::span<const KeyBinding> misc_keys() { return kMiscKeys; }
