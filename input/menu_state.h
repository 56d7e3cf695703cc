// What the menu commands keep from one selection to the next.
#pragma once

#include <cstdint>
#include <string>

struct MenuState {
    std::int16_t param = 0;   // the last synthesis output-mode code
    std::int32_t iarg0 = 0;   // Remove: target partial; Harmonics: number of harmonics
    std::int32_t iarg1 = 0;   // Remove: target breakpoint; Harmonics: order
    char carg0 = 0;           // Harmonics: type letter
    char carg1 = 0;           // Harmonics: decay letter
    std::string sndfname;     // the sound file the Synth commands write (no extension)
};

extern MenuState menu_state;
extern std::string& sndfname;

// Everything above to its start-up default.
void reset_menu_state();
