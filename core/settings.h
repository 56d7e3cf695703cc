// Start-up state: the program's identity, the command-line options and the view and playback defaults.
// Values the audio or MIDI thread also touches are Relaxed (single-word atomics).
#pragma once

#include <cstdint>
#include <string>

#include "core/relaxed.h"

extern const char* const app_name;  // "Lumentrove"
extern const char* const version;   // shown in the banner, the window title and export headers

struct Settings {
    std::string afname;             // the analysis file name (at most 255 characters)
    std::string title;              // window title
    // Command-line options.
    std::int32_t flat = 0;          // f: flat two-dimensional projection
    std::int32_t clo = 0;           // f also sets it; read by the menu code
    std::int16_t bps = 0;           // b: breakpoints are drawn
    std::int16_t logpos = 0;        // l: logarithmic frequency axis
    std::int32_t verbose = 0;       // v: verbose console output of edits and exports
    std::int32_t dwbg = 0;          // w: debug mode
    std::int32_t dbp = 0;           // d: debug printing in readers, evaluation and playback
    std::int16_t ashade = 0;        // a (and the e key): contours drawn with a brightness following their level
    // View.
    std::int32_t ptsize = 1;        // point size of drawn breakpoints (pixels)
    std::int32_t thewidth = 450;    // window width (pixels)
    std::int32_t theheight = 450;   // window height (pixels)
    float zoom = 1;                 // view zoom
    float scal[3] = {1, 1, 1};      // scale of the mouse-input transformation
    float rot[4] = {0, 0, 0, 0};    // view rotation: tilt, turn (degrees), and the 3-D angles kept while flat
    // Direct manipulation and playback.
    std::int16_t X = 0;             // shift direction of direct-manipulation moves (horizontal)
    std::int16_t Y = 1;             // shift direction of direct-manipulation moves (vertical)
    Relaxed<float> live_gain = 0.2f;             // gain of live playback; read by the audio thread
    std::int32_t method = 0;        // direct-manipulation method
    Relaxed<std::uint8_t> W = 1;                 // voice-selection flag of cursor playback; MIDI thread too
    Relaxed<std::uint8_t> midi = 0;              // MIDI control on; read by the MIDI thread
    Relaxed<std::uint8_t> ran = 0;               // random play heads of zone runs; audio thread too
    Relaxed<std::int32_t> hold = 0;              // held MIDI keys now; written by the MIDI thread
    Relaxed<std::int32_t> prev_hold = 0;         // held MIDI keys before the latest change; MIDI thread
};

// The one instance; the names below are the program's names for its fields.
extern Settings settings;
extern std::string& afname;
extern std::string& title;
extern std::int32_t& flat;
extern std::int32_t& clo;
extern std::int16_t& bps;
extern std::int16_t& logpos;
extern std::int32_t& verbose;
extern std::int32_t& dwbg;
extern std::int32_t& dbp;
extern std::int16_t& ashade;
extern std::int32_t& ptsize;
extern std::int32_t& thewidth;
extern std::int32_t& theheight;
extern float& zoom;
extern float (&scal)[3];
extern float (&rot)[4];
extern std::int16_t& X;
extern std::int16_t& Y;
extern Relaxed<float>& live_gain;
extern std::int32_t& method;
extern Relaxed<std::uint8_t>& W;
extern Relaxed<std::uint8_t>& midi;
extern Relaxed<std::uint8_t>& ran;
extern Relaxed<std::int32_t>& hold;
extern Relaxed<std::int32_t>& prev_hold;

// Sets every value above to its start-up default.
void reset_settings();
