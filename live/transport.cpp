// The cursor and zone transports.
#include "live/transport.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "sound/output_unit.h"
#include "sound/window_hooks.h"
#include "core/console.h"
#include "core/notices.h"
#include "core/numeric.h"
#include "core/play_display.h"
#include "core/settings.h"

Relaxed<std::uint8_t> zloop = 0;
Relaxed<std::uint8_t> STOP = 0;
std::array<float, kMaxLiveCandidates> times{};

Relaxed<float> mmif = 0;

namespace {

constexpr float kFullLimit = 22050;
constexpr float kMotionLimit = 20000;

// The wheel position last asked for, and whether the window thread has still to apply it.
std::atomic<float> gBandWanted{0};
std::atomic<bool> gBandPending{false};

// The candidate of a partial with points `bps` at time t, or an inactive one.
void sample_partial(std::span<const PlayPoint> bps, float t, float limit, bool selected_only, Candidate& c) {
    c.active = 0;
    if (bps.size() < 2) return;
    // The segment whose left time is <= t and whose right time is > t.
    auto right = std::upper_bound(bps.begin(), bps.end(), t, [](float v, const PlayPoint& b) { return v < b.time; });
    if (right == bps.begin() || right == bps.end()) return;
    const PlayPoint& b1 = *right;
    const PlayPoint& b0 = *(right - 1);
    float a0 = b0.amp, a1 = b1.amp;
    if (selected_only) {
        if (!(b1.selected != 0 || b0.selected == 1)) return;
        if (b0.selected != 1) a0 = -100;
        if (b1.selected != 1) a1 = -100;
    }
    float f = linear_interpolation(t, b1.time, b0.time, b1.freq, b0.freq);
    float amp = db2amp(linear_interpolation(t, b1.time, b0.time, a1, a0)) * live_gain;
    // The generators see only finite values: a frequency folded to its magnitude and then held to the limit,
    // and a moment whose interpolation overflowed stays silent.
    if (!std::isfinite(f) || !std::isfinite(amp)) return;
    c.time = t;
    c.freq = std::min(std::fabs(f), limit);
    c.amp = amp;
    c.active = 1;
}

int candidate_count(const PlayModel& model) { return std::min<int>(numbOfCands, model.heard); }

// The wheel band's selected-only fill without touching the table's flags: the band's partials count as
// wholly selected (which samples them as the plain fill does), every other one as unselected (silent).
void fill_band(const PlayModel& model, CandidateList& list, float t, float m) {
    const WheelBand band = wheel_band(m, model.partials);
    const int n = candidate_count(model);
    for (int i = 0; i < n; ++i) {
        Candidate& c = list[static_cast<std::size_t>(i)];
        if (i >= band.first && i < band.end)
            sample_partial(model.partial(i), t, kFullLimit, false, c);
        else
            c.active = 0;
    }
}

void count_candidates(const PlayModel& model) { numbOfCands = model.heard; }

// Normalised position of time t on the time axis.
float time_to_u(const PlayModel& model, float t) {
    float span = model.sndlen - model.sndstart;
    return span > 0 ? (t - model.sndstart) / span : 0.0f;
}

// Starts a generator from a freshly filled list unless it plays; the window and the MIDI thread may both try,
// and only one of them starts it. The audio thread takes the list as both ends of its first ramps, so the
// first block fades in from these values rather than gliding from stale ones. Returns whether it started.
bool start_generator(LiveGen& g, const CandidateList& list) {
    if (g.playing.load(std::memory_order_acquire)) return false;
    if (g.starting.exchange(true, std::memory_order_acquire)) return false;
    bool started = false;
    if (!g.playing.load(std::memory_order_acquire)) {
        if (dbp) {
            const int m = numbOfCands;
            for (int i = 0; i < m; ++i) {
                const Candidate& c = list[static_cast<std::size_t>(i)];
                if (c.active) post_notice("%d\t%f\t%f\n", i, static_cast<double>(c.freq), static_cast<double>(c.amp));
            }
        }
        g.restart.store(true, std::memory_order_release);
        g.state.store(1, std::memory_order_release);
        started = g.unit && start_unit(*g.unit);
        if (started) g.playing.store(1, std::memory_order_release);
    }
    g.starting.store(false, std::memory_order_release);
    return started;
}

// Fade out, wait for the fade block, stop the unit.
void fade_and_stop(LiveGen& g) {
    g.state = 3;
    fade_wait();
    if (g.unit) stop_unit(*g.unit);
    g.playing.store(0, std::memory_order_release);
}

}  // namespace

void fill_candidates(const PlayModel& model, CandidateList& list, float t, float limit, bool selected_only) {
    const int m = candidate_count(model);
    for (int i = 0; i < m; ++i) sample_partial(model.partial(i), t, limit, selected_only, list[static_cast<std::size_t>(i)]);
}

WheelBand wheel_band(float m, int count) {
    int a = 0, b = 0;
    if (m < 0.5f) {
        b = static_cast<int>(2 * m * static_cast<float>(count));
    } else {
        a = static_cast<int>((m - 0.5f) * 2 * static_cast<float>(count));
        b = count;
    }
    return WheelBand{std::clamp(a, 0, count), std::clamp(b, 0, count)};
}

void wheel_band_select(float m) {
    for (int i = 0; i < partials; ++i)
        for (Breakpoint& b : parray[static_cast<std::size_t>(i)]) b.selected = 0;
    const WheelBand band = wheel_band(m, partials);
    for (int i = band.first; i < band.end; ++i)
        for (Breakpoint& bp : parray[static_cast<std::size_t>(i)]) bp.selected = 1;
    if (dbp) con.printf("A = %d\nB = %d\n\n", band.first, band.end);
}

void request_wheel_band(float m) {
    gBandWanted.store(m, std::memory_order_relaxed);
    gBandPending.store(true, std::memory_order_release);
}

bool apply_wheel_band() {
    if (!gBandPending.exchange(false, std::memory_order_acquire)) return false;
    wheel_band_select(gBandWanted.load(std::memory_order_relaxed));
    publish_play_model();
    return true;
}

void pplay(float t, int from_midi) {
    const PlayModelHold model;
    count_candidates(*model);
    if (dbp) post_notice("live_gain = %f\n", static_cast<double>(live_gain));
    if (from_midi) {
        t = wgen.time;
        if (wgen.mode) {
            request_wheel_band(mmif);
            if (dbp)
                post_notice("wgen.time: %f\ntfsquare.tdn = %f\n", static_cast<double>(t),
                            static_cast<double>(time_to_u(*model, t)));
        }
        gPlayDisplay.cursor_u = time_to_u(*model, t);
    }
    fill_candidates(*model, pcandidates, t, kFullLimit, false);
    if (!wgen.playing) {
        if (from_midi) {
            float span = model->sndlen - model->sndstart;
            wgen.frame_counter = span > 0 ? t * R / span : 0.0;
            wgen.midi_started = 1;
        } else {
            wgen.frame_counter = 0;
        }
        if (start_generator(wgen, pcandidates) && dbp) post_notice("WPlaying = %d\n", 1);
    }
    publish_play_display();
}

void pmotion_at(float t) {
    const PlayModelHold model;
    fill_candidates(*model, pcandidates, t, kMotionLimit, false);
    if (dbp && t >= sndstart && t <= sndlen) con.printf("TIME:\t%f\n", static_cast<double>(t));
}

void stop() {
    if (!wgen.unit || !wgen.playing) return;
    fade_and_stop(wgen);
    con.line("Stop");
    publish_play_display();
}

void mmotion() {
    const PlayModelHold model;
    const float t = wgen.time;
    if (wgen.mode != 0) {
        const float m = mmif;
        request_wheel_band(m);
        fill_band(*model, pcandidates, t, m);
    } else {
        fill_candidates(*model, pcandidates, t, kMotionLimit, false);
    }
    gPlayDisplay.cursor_u = time_to_u(*model, t);
    wgen.last_position = t;
}

void qplay(float start, float end) {
    con.printf("->start_time: %fs\tend_time: %fs\n", static_cast<double>(start), static_cast<double>(end));
    if (end < start || end < sndstart) {
        con.refuse("No zone selected");
        return;
    }
    const PlayModelHold model;
    count_candidates(*model);
    zgen.zone_start = start;
    zgen.time = start;
    zgen.zone_end = std::min(end, sndlen);
    zgen.sound_end = model->sndlen;
    if (dbp) con.printf("live_gain = %f\n", static_cast<double>(live_gain));
    fill_candidates(*model, pcandidates, start, kFullLimit, false);
    fill_candidates(*model, qcandidates, start, kFullLimit, false);
    zgen.frame_counter = 0;
    if (start_generator(zgen, qcandidates) && dbp) con.printf("WPlaying = %d\n", 1);
    publish_play_display();
}

void tqplay(float start, float end) {
    con.printf("|->start_time: %fs\tend_time: %fs\n", static_cast<double>(start), static_cast<double>(end));
    const PlayModelHold model;
    count_candidates(*model);
    zgen.sound_end = model->sndlen;
    fill_candidates(*model, qcandidates, start, kFullLimit, zgen.mode != 0);
    zgen.frame_counter = 0;
    if (start_generator(zgen, qcandidates) && dbp) con.printf("ZPlaying = %d\n", 1);
    publish_play_display();
}

void qmotion() {
    const PlayModelHold model;
    const float T = zgen.time;
    const float d = static_cast<float>(zgen.frames_per_callback / R);
    const float zstart = zgen.zone_start, zend = zgen.zone_end;
    const bool sel = zgen.mode != 0;
    const float limit = sel ? kFullLimit : kMotionLimit;
    zgen.sound_end = model->sndlen;
    if (dbp && T >= sndstart && T <= sndlen) con.printf("TIME:\t%F\n", static_cast<double>(T));
    if (dbp) con.print("q");
    if (!ran) {
        fill_candidates(*model, qcandidates, T, limit, sel);
    } else {
        const int m = candidate_count(*model);
        for (int i = 0; i < m; ++i) {
            float& head = times[static_cast<std::size_t>(i)];
            head = std::max(head, T);
            if (head > zend - d) head = zstart + randf() * (zend - zstart);
            sample_partial(model->partial(i), head, limit, sel, qcandidates[static_cast<std::size_t>(i)]);
        }
    }
    publish_play_display();
    request_redisplay();
    if (zgen.playing && T >= zend - d) {
        if (!zloop) {
            fade_and_stop(zgen);
            zgen.time = zstart;
            con.line("  Synthesis completed, zgAU stopped");
            if (dbp) con.printf("  zgen.endtime = %f\n", static_cast<double>(zend));
            set_idle_task(fplayer.state != 0 ? kIdlePlayer : kIdleNone);
            publish_play_display();
        } else {
            zgen.time = zstart;
        }
    }
}

void zone_stop() {
    if (!zgen.unit) return;
    fade_and_stop(zgen);
    con.printf("  Synthesis halted @ %fs, zgAU stopped\n", static_cast<double>(zgen.time));
    publish_play_display();
}
