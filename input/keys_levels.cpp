// Keys that change levels and pitch: the amplitude step and its size, the threshold of compress and expand, and
// the octave glides of ( and ).
#include "core/console.h"
#include "core/ratio.h"
#include "core/selection_state.h"
#include "core/table.h"
#include "edit/level_pitch_time.h"
#include "edit/levels.h"
#include "input/key_table.h"
#include "view/view_state.h"

namespace {

constexpr float kDefaultFloor = -90;  // dB
constexpr float kFloorStep = 3;       // dB per f or F

bool raise_key(const KeyEvent&) {
    amp_step(+1);
    return true;
}
bool lower_key(const KeyEvent&) {
    amp_step(-1);
    return true;
}
bool compress_key(const KeyEvent&) {
    compress_low_amps();
    return true;
}
bool expand_key(const KeyEvent&) {
    expand_low_amps();
    return true;
}

bool step_zero(const KeyEvent&) {
    increment = 0;
    gShowMethod = 0;
    return true;
}
bool step_one(const KeyEvent&) {
    increment = 1.0f;
    return false;
}
bool step_two(const KeyEvent& e) {
    increment = e.mods == kAltMod ? 0.5f : 2.0f;
    return false;
}
bool step_three(const KeyEvent& e) {
    increment = e.mods == kAltMod ? 0.3333f : 3.0f;
    return false;
}

bool floor_reset(const KeyEvent&) {
    floorAmp = kDefaultFloor;
    con.line("Amp. treshold reset");
    return false;
}
bool floor_up(const KeyEvent&) {
    floorAmp += kFloorStep;
    con.printf("Amp. treshold = %6.2f dB\n", floorAmp);
    return false;
}
bool floor_down(const KeyEvent&) {
    floorAmp -= kFloorStep;
    con.printf("Amp. treshold = %6.2f dB\n", floorAmp);
    return false;
}

// ( and ) glide each selected run down or up to an octave at its end; with Shift+Alt to an equal-tempered minor
// second.
bool glide_key(const KeyEvent& e, float octave) {
    if (!editing_mode()) return false;
    con.printf("%d\n", e.mods);
    va_pitch(e.mods == kShiftAltMod ? string2ratio(octave < 1 ? "-etm2" : "etm2") : octave);
    return true;
}
bool glide_down_key(const KeyEvent& e) { return glide_key(e, 0.5f); }
bool glide_up_key(const KeyEvent& e) { return glide_key(e, 2.0f); }

constexpr KeyBinding kLevelKeys[] = {
    {'=', kAltMod, compress_key, "Compress low levels"},
    {'=', kAnyMods, raise_key, "Level up"},
    {'-', kAltMod, expand_key, "Expand low levels"},
    {'-', kAnyMods, lower_key, "Level down"},
    {'0', kAnyMods, step_zero, kNoStep},
    {'1', kAnyMods, step_one, kNoStep},
    {'2', kAnyMods, step_two, kNoStep},
    {'3', kAnyMods, step_three, kNoStep},
    {'F', kAltMod, floor_reset, kNoStep},
    {'F', kAnyMods, floor_up, kNoStep},
    {'f', kAltMod, floor_reset, kNoStep},
    {'f', kAnyMods, floor_down, kNoStep},
    {'(', kAnyMods, glide_down_key, "Glide down"},
    {')', kAnyMods, glide_up_key, "Glide up"},
};

}  // namespace

std::span<const KeyBinding> level_keys() { return kLevelKeys; }
