// The one instance of the start-up state, and the program's names for its fields.
#include "core/settings.h"

// Defines the program's identity strings and its one settings record, with global references to
// the record's fields, so that either name reaches the same storage. The references stay bound for
// the whole run; a reset replaces only the values.
const char* const app_name = "Lumentrove";
const char* const version = "0.89b5";

Settings settings;
std::string& afname = settings.afname;
std::string& title = settings.title;
std::int32_t& flat = settings.flat;
std::int32_t& clo = settings.clo;
std::int16_t& bps = settings.bps;
std::int16_t& logpos = settings.logpos;
std::int32_t& verbose = settings.verbose;
std::int32_t& dwbg = settings.dwbg;
std::int32_t& dbp = settings.dbp;
std::int16_t& ashade = settings.ashade;
std::int32_t& ptsize = settings.ptsize;
std::int32_t& thewidth = settings.thewidth;
std::int32_t& theheight = settings.theheight;
float& zoom = settings.zoom;
float (&scal)[3] = settings.scal;
float (&rot)[4] = settings.rot;
std::int16_t& X = settings.X;
std::int16_t& Y = settings.Y;
Relaxed<float>& live_gain = settings.live_gain;
std::int32_t& method = settings.method;
Relaxed<std::uint8_t>& W = settings.W;
Relaxed<std::uint8_t>& midi = settings.midi;
Relaxed<std::uint8_t>& ran = settings.ran;
Relaxed<std::int32_t>& hold = settings.hold;
Relaxed<std::int32_t>& prev_hold = settings.prev_hold;

// Assignment goes field by field: a Relaxed value is stored atomically, but another thread may see
// some fields reset and others not yet.
void reset_settings() { settings = Settings{}; }
