// Start-up defaults of the program's options and view and playback state.
#include "core/settings.h"

const char* const app_name = "Lumentrove";
const char* const version = "0.89b5";

std::string afname;
std::string title;
std::int32_t flat = 0;
std::int32_t clo = 0;
std::int16_t bps = 0;
std::int16_t logpos = 0;
std::int32_t verbose = 0;
std::int32_t dwbg = 0;
std::int32_t dbp = 0;
std::int32_t ptsize = 1;
std::int32_t thewidth = 450;
std::int32_t theheight = 450;
float zoom = 1;
float scal[3] = {1, 1, 1};
float rot[4] = {0, 0, 0, 0};
std::int16_t X = 0;
std::int16_t Y = 1;
float live_gain = 0.2f;
std::int32_t method = 0;
std::uint8_t W = 1;
std::uint8_t midi = 0;
std::uint8_t ran = 0;
std::int32_t hold = 0;
std::int32_t prev_hold = 0;

void reset_settings() {
    afname.clear();
    title.clear();
    flat = 0;
    clo = 0;
    bps = 0;
    logpos = 0;
    verbose = 0;
    dwbg = 0;
    dbp = 0;
    ptsize = 1;
    thewidth = 450;
    theheight = 450;
    zoom = 1;
    scal[0] = scal[1] = scal[2] = 1;
    rot[0] = rot[1] = rot[2] = rot[3] = 0;
    X = 0;
    Y = 1;
    live_gain = 0.2f;
    method = 0;
    W = 1;
    midi = 0;
    ran = 0;
    hold = 0;
    prev_hold = 0;
}
