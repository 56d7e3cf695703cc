// The one instance of each body of sound state, and its start-up defaults.
#include "live/live_state.h"

#include <memory>

#include "core/play_display.h"

RenderBuffer gRender;
LiveGen wgen;
LiveGen zgen;
FloatPlayer fplayer;
std::atomic<std::int64_t> totalfFrames{0};

namespace {

// Back to the defaults its declaration gives, keeping the output unit it was created with. Only while no
// callback runs (start-up and the tests).
template <class Record>
void reset_record(Record& r) {
    OutputUnit* unit = r.unit;
    std::destroy_at(&r);
    std::construct_at(&r);
    r.unit = unit;
}

}  // namespace

void reset_audio_state() {
    R = 44100;
    gRender.data = nullptr;
    gRender.size = 0;
    gRender.samples.clear();
    gRender.retired.clear();
    reset_record(wgen);
    reset_record(zgen);
    reset_record(fplayer);
    totalfFrames = 0;
}

void publish_play_display() {
    constexpr auto r = std::memory_order_relaxed;
    gPlayDisplay.live_playing.store(wgen.playing || zgen.playing, r);
    gPlayDisplay.zone_playing.store(zgen.playing != 0, r);
    gPlayDisplay.zone_time.store(zgen.time, r);
    gPlayDisplay.buffer_playing.store(fplayer.running != 0, r);
    gPlayDisplay.buffer_looping.store(fplayer.loop != 0, r);
    gPlayDisplay.buffer_time.store(fplayer.time, r);
}
