// The arrow keys: picks left and right, selection cycling, nudges and the harmonise and follow gestures.
#include "core/console.h"
#include "core/selection_state.h"
#include "core/settings.h"
#include "edit/direct.h"
#include "edit/harmonize.h"
#include "edit/selection.h"
#include "input/key_table.h"

namespace {

// GLUT's special-key codes of the arrows.
constexpr int kLeft = 100, kUp = 101, kRight = 102, kDown = 103;

// Which picks move with two of them: Alt 2, Shift 1, otherwise both (0).
int which_pick(int mods) { return mods == kAltMod ? 2 : mods == kShiftMod ? 1 : 0; }

bool left_key(const KeyEvent& e) {
    chooseSingle_left(which_pick(e.mods));
    return true;
}
bool right_key(const KeyEvent& e) {
    chooseSingle_right(which_pick(e.mods));
    return true;
}

// Up and Down echo their modifiers before anything else.
void echo_mods(const KeyEvent& e) { con.printf("%d\n", e.mods); }

// Shift+Up / Shift+Down: the selected whole partial moves to the next or previous one, in editing mode only.
bool cycle(int direction) {
    if (!bps) {
        con.line("Show breakpoints");
        return false;
    }
    if (!flat) {
        con.line("Enter Editing Mode");
        return false;
    }
    if (selected) cycleSelection(direction);
    return true;
}
bool cycle_up(const KeyEvent& e) {
    echo_mods(e);
    return cycle(+1);
}
bool cycle_down(const KeyEvent& e) {
    echo_mods(e);
    bool redisplay = cycle(-1);
    gShowMethod = 0;
    return redisplay;
}

bool not_yet(const KeyEvent& e) {
    echo_mods(e);
    con.wip();
    return false;
}

bool warp_key(const KeyEvent& e) {
    echo_mods(e);
    method = 1;
    partialsHarmonize(1);
    gShowMethod = 1;
    return true;
}
bool harmonize_key(const KeyEvent& e) {
    echo_mods(e);
    method = -1;
    partialsHarmonize(-1);
    gShowMethod = 1;
    return true;
}

bool stray_key(const KeyEvent& e) {
    echo_mods(e);
    method = 0;
    partialsFollow2(3);
    gShowMethod = 0;
    return true;
}

// Alt+Down checks the source and targets itself; after a refusal the method line goes.
bool follow_key(const KeyEvent& e) {
    echo_mods(e);
    const char* refusal = nullptr;
    if (foundSubscriptions[0] != foundSubscriptions[2])
        refusal = "Both source points must belong to the same partial";
    else if (foundSubscriptions[4] != 2)
        refusal = "Two source points must be selected";
    else if (!selected)
        refusal = "Target partial(s) must be selected";
    if (refusal) {
        con.line(refusal);
        gShowMethod = 0;
        return false;
    }
    method = -3;
    partialsFollow2(-3);
    gShowMethod = 1;
    return true;
}

bool up_key(const KeyEvent& e) {
    echo_mods(e);
    upfreq();
    return true;
}
bool down_key(const KeyEvent& e) {
    echo_mods(e);
    downfreq();
    gShowMethod = 0;
    return true;
}

constexpr KeyBinding kArrowKeys[] = {
    {kLeft, kAnyMods, left_key, "Move pick left"},
    {kRight, kAnyMods, right_key, "Move pick right"},
    {kUp, kShiftMod, cycle_up, "Cycle selection up"},
    {kUp, kCtrlMod, warp_key, "Warp partial(s)"},
    {kUp, kShiftCtrlMod, not_yet, kNoStep},
    {kUp, kAltMod, stray_key, "Env. stray"},
    {kUp, kAnyMods, up_key, "Nudge up"},
    {kDown, kShiftMod, cycle_down, "Cycle selection down"},
    {kDown, kCtrlMod, harmonize_key, "Harmonize partial(s)"},
    {kDown, kShiftCtrlMod, not_yet, kNoStep},
    {kDown, kAltMod, follow_key, "Env. follow"},
    {kDown, kAnyMods, down_key, "Nudge down"},
};

}  // namespace

std::span<const KeyBinding> arrow_keys() { return kArrowKeys; }
