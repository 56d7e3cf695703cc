// The float-buffer player.
#include "live/float_player.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "sound/sound_availability.h"
#include "sound/unit_setup.h"
#include "sound/output_unit.h"
#include "sound/window_hooks.h"
#include "core/console.h"
#include "core/notices.h"
#include "core/settings.h"
#include "core/table.h"

void (*play_render)(std::int64_t frames, float start) = nullptr;

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// "Can't access input buffer" is reported once per run, not on every callback.
std::atomic<bool> gMissingReported{false};

void rewind_player(FloatPlayer& p) {
    p.position = 0;
    totalfFrames = 0;
}

void set_state(FloatPlayer& p, std::int32_t from, std::int32_t to) { p.state.compare_exchange_strong(from, to, kRelaxed); }

// The buffer goes to the callback with its length; the release makes the rendered samples visible with it.
void hand_over_buffer(FloatPlayer& p, float* buf) {
    p.buffer_size.store(gRender.size.load(kRelaxed), kRelaxed);
    p.buffer.store(buf, std::memory_order_release);
}

// The callback has read the buffer for the last time in this run: the release lets the window thread free it
// once it sees the player stopped (retire_render_buffer).
void let_go(FloatPlayer& p) { p.running.store(0, std::memory_order_release); }

// The render buffer a play or resume hands over, after its length line; null after "NULL Buffer!" when there
// is none, and without a unit.
float* buffer_to_play(const FloatPlayer& p) {
    con.printf("FBP1: %ld\t frames\n", static_cast<long>(gRender.size));
    float* buf = gRender.data;
    if (!buf) {
        con.line("NULL Buffer!");
        return nullptr;
    }
    return p.unit ? buf : nullptr;
}

// Starts the unit for a run prepared by fbplay1 or fbresume1. The player is marked running before the unit
// starts, so that its first callback already sees the fade-in and not a stopped player.
void start_player(FloatPlayer& p) {
    p.running = 1;
    p.state = 1;
    gMissingReported = false;
    CheckError(start_unit(*p.unit), "Couldn't start output unit");
    if (zgen.state == 0) set_idle_task(kIdlePlayer);
    con.printf("zgen.state = %d\n", static_cast<int>(zgen.state));
    publish_play_display();
    request_redisplay();
}

}  // namespace

void CreateAndConnectFpOutputUnit1(FloatPlayer& player) {
    static constexpr UnitSetupMessages kMessages{"Couldn't open component for outputUnit",
                                                 "AudioUnitSetProperty failed", "AudioUnitGetProperty failed",
                                                 "Couldn't set StreamFormat on input scope / bus 0",
                                                 "Couldn't initialize output unit"};
    if (!set_up_output_unit(player.unit, "lumentrove-player", FloatBufRenderProc1, &player, kMessages)) return;
    // Renders made to be heard (mode 900) start the player from now on.
    play_render = [](std::int64_t frames, float start) { fbplay1(static_cast<long>(frames), start); };
}

void fbplay1(long frames, float start) {
    FloatPlayer& p = fplayer;
    if (p.running) return;
    if (dbp) con.printf("FBP1: %ld\t size\n", frames);
    float* buf = buffer_to_play(p);
    if (!buf) return;
    totalfFrames = 0;
    hand_over_buffer(p, buf);
    p.position = 0;
    p.frames_played = 0;
    p.time = start;
    start_player(p);
    con.print("_____________________________________________\n");
}

void fbstop1() {
    if (fplayer.unit && fplayer.running) fplayer.state = 3;
}

void fbresume1() {
    FloatPlayer& p = fplayer;
    set_state(p, 0, 1);
    if (dbp) con.line("resuming");
    if (p.running) return;
    float* buf = buffer_to_play(p);
    if (!buf) return;
    const double pos = p.position;
    totalfFrames = static_cast<std::int64_t>(pos);
    hand_over_buffer(p, buf);
    p.frames_played = static_cast<std::int32_t>(pos - 1);
    p.time = static_cast<float>(pos / R + sndstart);
    start_player(p);
}

void FloatBufRenderProc1(void* context, float* out, std::uint32_t n) {
    FloatPlayer& p = *static_cast<FloatPlayer*>(context);
    const float* buf = p.buffer.load(std::memory_order_acquire);
    if (!buf) {
        if (!gMissingReported.exchange(true)) post_notice("Can't access input buffer\n");
        for (std::uint32_t k = 0; k < n; ++k) out[k] = 0;
        return;
    }
    const std::int64_t size = p.buffer_size.load(kRelaxed);
    double position = p.position.load(kRelaxed);
    std::int64_t total = totalfFrames.load(kRelaxed);
    std::int64_t l = static_cast<std::int64_t>(position);
    if (dbp) post_notice("l = %ld\n", static_cast<long>(l));
    const float fn = static_cast<float>(n);
    float peak = 0;
    bool restarted = false;
    const bool stopped = p.state.load(kRelaxed) == 0;
    for (std::uint32_t k = 0; k < n; ++k) {
        if (stopped) {
            // The silent block after a pause keeps the position where the fade ended, so a resume goes on
            // from there.
            out[k] = 0;
            continue;
        }
        if (total >= size - 1 || l < 0 || l >= size) {
            // The end of the buffer: this frame and the rest of the block are silent.
            if (p.loop) {
                position = 0;
                total = 0;
                p.state = 1;
                restarted = true;
            } else {
                p.state = 0;
                let_go(p);
                stop_unit(*p.unit);
            }
            for (; k < n; ++k) out[k] = 0;
            break;
        }
        float s = 0;
        switch (p.state.load(kRelaxed)) {
            case 1: s = buf[l] * static_cast<float>(k) / fn; break;
            case 2: s = buf[l]; break;
            case 3:
            case 7: s = buf[l] * static_cast<float>(n - k) / fn; break;
            default: s = 0; break;
        }
        out[k] = s;
        peak = std::fmax(peak, std::fabs(s));
        position += 1;
        ++total;
        ++l;
    }
    // The silent block after a pause leaves the position to the window thread (Return rewinds it meanwhile).
    if (!stopped) {
        p.position.store(position, kRelaxed);
        totalfFrames.store(total, kRelaxed);
    }
    p.prev_level.store(p.level.load(kRelaxed), kRelaxed);
    p.level.store(peak, kRelaxed);

    switch (const std::int32_t st = p.state.load(kRelaxed)) {
        case 0:
            if (zgen.state == 0 && idle_task == kIdlePlayer) idle_task = kIdleNone;
            let_go(p);
            stop_unit(*p.unit);
            if (position >= static_cast<double>(size - n)) rewind_player(p);
            post_notice("fpAU:Stopped!\n");
            break;
        case 1:
            // A loop that restarted in this block fades in over the next one.
            if (restarted) break;
            set_state(p, st, 2);
            p.frames_played = static_cast<std::int32_t>(position);
            break;
        case 2:
            if (size - total < 2 * static_cast<std::int64_t>(n)) set_state(p, st, 7);
            break;
        case 3:
            set_state(p, st, 0);
            let_go(p);
            break;
        case 7:
            if (p.loop) {
                rewind_player(p);
                set_state(p, st, 1);
            } else {
                set_state(p, st, 0);
                let_go(p);
            }
            break;
        default:
            break;
    }
    p.callbacks += 1;
    p.frames_played += static_cast<std::int32_t>(n);
    p.time = static_cast<float>(p.frames_played / R);
    publish_play_display();
}

void Idle() {
    static auto previous = std::chrono::steady_clock::now();
    request_redisplay();
    if (!dbp) return;
    con.print("i");
    const auto now = std::chrono::steady_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - previous).count();
    if (ms > 100) {
        std::fprintf(stderr, "ET = %d\n", static_cast<int>(ms));
        previous = now;
    }
}
