// The one record of what the players show in the window.
#include "core/play_display.h"

PlayDisplay gPlayDisplay;

void reset_play_display() {
    constexpr auto r = std::memory_order_relaxed;
    gPlayDisplay.liveSynth.store(0, r);
    gPlayDisplay.live_playing.store(false, r);
    gPlayDisplay.buffer_playing.store(false, r);
    gPlayDisplay.buffer_looping.store(false, r);
    gPlayDisplay.buffer_time.store(0, r);
    gPlayDisplay.zone_playing.store(false, r);
    gPlayDisplay.zone_time.store(0, r);
    gPlayDisplay.wheel_selects.store(false, r);
    gPlayDisplay.cursor_u.store(-1, r);
}
