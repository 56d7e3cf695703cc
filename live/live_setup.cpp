// Start-up and release of live sound.
#include "live/live_setup.h"

#include <cstdlib>
#include <functional>
#include <vector>

#include "sound/bounded_call.h"
#include "live/float_player.h"
#include "live/live_gen.h"
#include "live/midi_input.h"
#include "sound/output_unit.h"
#include "live/play_model.h"
#include "live/sine_table.h"
#include "core/console.h"

void start_live_sound() {
    // However the program ends (the window closed, exit), the streams stop before the state they read goes.
    static const bool release_at_exit = std::atexit(cleanupAudioMIDI) == 0;
    (void)release_at_exit;
    createAdditiveNFToneUnit(wgen);
    createAdditiveNFToneUnit1(zgen);
    // The MIDI thread may start a generator at once, so MIDI comes last: the sine table, the play model and
    // the rate R (which every unit's set-up writes) are all in place before its thread starts.
    makeSin(static_cast<int>(R));
    CreateAndConnectFpOutputUnit1(fplayer);
    publish_play_model();
    wgen.midi_started = 0;
    createNFMIDI();
}

void close_sound_for_exit() {
    std::vector<std::function<void()>> closes = stream_closes_for_exit();
    for (auto& close : midi_closes_for_exit()) closes.push_back(std::move(close));
    if (!closes.empty()) run_bounded_together(std::move(closes), server_call_limit());
}

void cleanupAudioMIDI() {
    close_sound_for_exit();
    if (fplayer.unit) dispose_unit(fplayer.unit);
    fplayer.running = 0;
    disposeNFMIDI();
    if (wgen.unit) dispose_unit(wgen.unit);
    if (zgen.unit) dispose_unit(zgen.unit);
    wgen.playing = 0;
    zgen.playing = 0;
}
