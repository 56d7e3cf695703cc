// Start-up state: the program's identity, the command-line options and the view and playback defaults.
#pragma once

#include <cstdint>
#include <string>

extern const char* const app_name;  // "Lumentrove"
extern const char* const version;   // shown in the banner, the window title and export headers

extern std::string afname;          // the analysis file name (at most 255 characters)
extern std::string title;           // window title

extern std::int32_t flat;           // option f: flat two-dimensional projection
extern std::int32_t clo;            // option f also sets it; read by the menu code
extern std::int16_t bps;            // option b: breakpoints are drawn
extern std::int16_t logpos;         // option l: logarithmic frequency axis
extern std::int32_t verbose;        // option v: verbose console output of edits and exports
extern std::int32_t dwbg;           // option w: debug mode
extern std::int32_t dbp;            // option d: debug printing in readers, evaluation and playback

extern std::int32_t ptsize;         // point size of drawn breakpoints (pixels)
extern std::int32_t thewidth;       // initial window width (pixels)
extern std::int32_t theheight;      // initial window height (pixels)
extern float zoom;                  // view zoom
extern float scal[3];               // scale of the mouse-input transformation
extern float rot[4];                // view rotation
extern std::int16_t X;              // shift direction of direct-manipulation moves (horizontal)
extern std::int16_t Y;              // shift direction of direct-manipulation moves (vertical)
extern float live_gain;             // gain of live playback
extern std::int32_t method;         // direct-manipulation method
extern std::uint8_t W;              // voice-selection flag of cursor playback
extern std::uint8_t midi;           // MIDI control on
extern std::uint8_t ran;            // random play heads of zone runs
extern std::int32_t hold;           // held MIDI keys now
extern std::int32_t prev_hold;      // held MIDI keys before the latest change

// Sets every value above to its start-up default.
void reset_settings();
