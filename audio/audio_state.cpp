// The one instance of each body of sound state, and its start-up defaults.
#include "audio/audio_state.h"

// Holds the sound state shared by unit set-up and the render callbacks, and returns it to start-up
// values; both generators take the same reset, which leaves their units, restart flag and sound
// end untouched.
double R = 44100;
RenderBuffer gRender;
LiveGen wgen;
LiveGen zgen;
FloatPlayer fplayer;
std::atomic<std::int64_t> totalfFrames{0};

namespace {

void reset_gen(LiveGen& g) {
    g.frame_counter = 0;
    g.playing = 0;
    g.phase_step = 0;
    // 0 renders silence; 1 fades in over a block, 2 holds, 3 fades out.
    g.state = 0;
    g.midi_started = 0;
    g.target_amps.fill(0);
    g.target_freqs.fill(0);
    g.phases.fill(0);
    g.prev_amps.fill(0);
    g.prev_freqs.fill(0);
    g.active.fill(0);
    g.zone_start = 0;
    g.time = 0;
    g.last_position = 0;
    g.zone_end = 0;
    g.frames_per_callback = 0;
    g.zone_plays = 0;
    g.mode = 0;
    g.floatmax = 1;
    g.mix.fill(0);
    g.reported_frames = 512;
}

}  // namespace

void reset_audio_state() {
    // Stands only until an output unit is set up, which overwrites it with the device's rate.
    R = 44100;
    gRender.data = nullptr;
    gRender.size = 0;
    gRender.samples.clear();
    gRender.retired.clear();
    reset_gen(wgen);
    reset_gen(zgen);
    fplayer.position = 0;
    fplayer.state = 0;
    fplayer.running = 0;
    fplayer.buffer = nullptr;
    fplayer.buffer_size = 0;
    fplayer.level = 0;
    fplayer.prev_level = 0;
    fplayer.time = 0;
    fplayer.frames_played = 0;
    fplayer.callbacks = 0;
    fplayer.loop = 0;
    totalfFrames = 0;
}
