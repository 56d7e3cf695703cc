// The cursor and zone transports.
#include "audio/transport.h"

#include <algorithm>
#include <cmath>

#include "audio/float_player.h"
#include "audio/midi.h"
#include "audio/output_unit.h"
#include "audio/window_hooks.h"
#include "core/console.h"
#include "core/numeric.h"
#include "core/play_display.h"
#include "core/settings.h"

// Turns a moment in time into lists of frequency and amplitude per partial, and starts, refills
// and fades the two generators that play them. A start counts the partials, fills a list and
// copies it into the generator before its unit runs; later refills reuse that count. The cursor
// side works on wgen and pcandidates, the zone side on zgen and qcandidates, and qmotion, called
// repeatedly, carries a zone run to its end or round its loop. publish_play_display then copies
// the players' state to the window.
Relaxed<std::uint8_t> zloop = 0;
Relaxed<std::uint8_t> STOP = 0;
std::array<float, kMaxLiveCandidates> times{};

namespace {

constexpr float kFullLimit = 22050;
constexpr float kMotionLimit = 20000;

// The candidate of partial `bps` at time t, or an inactive one.
void sample_partial(const std::vector<Breakpoint>& bps, float t, float limit, bool selected_only, Candidate& c) {
    // Cleared first, so every early return below leaves the entry inactive, with its old numbers
    // still in it.
    c.active = 0;
    if (bps.size() < 2) return;
    // The segment whose left time is <= t and whose right time is > t.
    auto right = std::upper_bound(bps.begin(), bps.end(), t, [](float v, const Breakpoint& b) { return v < b.time; });
    // With breakpoints at 0, 1 and 2 s, t = 1 takes the segment from 1 to 2, while t = 2 or a
    // negative t finds none and stays silent.
    if (right == bps.begin() || right == bps.end()) return;
    const Breakpoint& b1 = *right;
    const Breakpoint& b0 = *(right - 1);
    float a0 = b0.amp, a1 = b1.amp;
    if (selected_only) {
        if (!(b1.selected != 0 || b0.selected == 1)) return;
        // One selected end makes a fade: from a selected -20 dB to an unselected end, the halfway
        // point is -60 dB.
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

// Stays one below the array size; the fills and start_generator bound their loops by this count.
void count_candidates() { numbOfCands = std::min(partials, kMaxLiveCandidates - 1); }

// Normalised position of time t on the time axis.
float time_to_u(float t) {
    // An empty or reversed span gives 0 instead of a division by zero.
    float span = sndlen - sndstart;
    return span > 0 ? (t - sndstart) / span : 0.0f;
}

// Starts a generator from a freshly filled list unless it plays: the first block fades in from these values
// rather than gliding from stale ones. Returns whether it was started now.
bool start_generator(LiveGen& g, const std::vector<Candidate>& list) {
    if (g.playing) return false;
    g.state = 1;
    const int m = std::min<int>(numbOfCands, static_cast<int>(list.size()));
    for (int i = 0; i < m; ++i) {
        const Candidate& c = list[static_cast<std::size_t>(i)];
        g.active[i] = c.active;
        // An inactive entry may hold what an earlier fill left; it starts at 0 Hz.
        g.target_freqs[i] = g.prev_freqs[i] = c.active ? static_cast<float>(c.freq) : 0.0f;
        g.target_amps[i] = g.prev_amps[i] = c.active ? static_cast<float>(c.amp) : 0.0f;
        if (dbp && c.active) con.printf("%d\t%f\t%f\n", i, static_cast<double>(c.freq), static_cast<double>(c.amp));
    }
    // Started only once state and arrays are set, because the callback may run at once on another
    // thread. playing is set only on success, so after a failed start the next call tries again.
    if (!g.unit || !start_unit(*g.unit)) return false;
    g.playing = 1;
    return true;
}

// Fade out, wait for the fade block, stop the unit.
void fade_and_stop(LiveGen& g) {
    // The state must change while the unit still pulls its callback, or no fade block would be
    // rendered. The caller is held up for the length of fade_wait.
    g.state = 3;
    fade_wait();
    if (g.unit) stop_unit(*g.unit);
    g.playing = 0;
}

}  // namespace

void fill_candidates(std::vector<Candidate>& list, float t, float limit, bool selected_only) {
    // The smallest of the three sizes keeps both index uses in range; entries from m on are left
    // as they were.
    const int m = std::min<int>(numbOfCands, static_cast<int>(std::min(list.size(), parray.size())));
    for (int i = 0; i < m; ++i)
        sample_partial(parray[static_cast<std::size_t>(i)], t, limit, selected_only, list[static_cast<std::size_t>(i)]);
}

void wheel_band_select(float m) {
    for (int i = 0; i < partials; ++i)
        for (Breakpoint& b : parray[static_cast<std::size_t>(i)]) b.selected = 0;
    const int P = partials;
    int a = 0, b = 0;
    // With 10 partials, m = 0.25 selects 0 to 4 and m = 0.75 selects 5 to 9. At 0.5 all are
    // selected, at 0 and at 1 none: the band grows from the bottom, then shrinks towards the top.
    if (m < 0.5f) {
        b = static_cast<int>(2 * m * P);
    } else {
        a = static_cast<int>((m - 0.5f) * 2 * P);
        b = P;
    }
    a = std::clamp(a, 0, P);
    b = std::clamp(b, 0, P);
    for (int i = a; i < b; ++i)
        for (Breakpoint& bp : parray[static_cast<std::size_t>(i)]) bp.selected = 1;
    if (dbp) con.printf("A = %d\nB = %d\n\n", a, b);
}

void pplay(float t, int from_midi) {
    count_candidates();
    if (dbp) con.printf("live_gain = %f\n", static_cast<double>(live_gain));
    if (from_midi) {
        // The caller's t is ignored here; the generator's own clock gives the position.
        t = wgen.time;
        if (wgen.mode) {
            wheel_band_select(mmif);
            if (dbp) con.printf("wgen.time: %f\ntfsquare.tdn = %f\n", static_cast<double>(t), static_cast<double>(time_to_u(t)));
        }
        gPlayDisplay.cursor_u = time_to_u(t);
    }
    // Filled after the band selection but without regard to it: every partial sounding at t is
    // heard.
    fill_candidates(pcandidates, t, kFullLimit, false);
    if (!wgen.playing) {
        if (from_midi) {
            float span = sndlen - sndstart;
            wgen.frame_counter = span > 0 ? t * R / span : 0.0;
            wgen.midi_started = 1;
        } else {
            wgen.frame_counter = 0;
        }
        if (start_generator(wgen, pcandidates) && dbp) con.printf("WPlaying = %d\n", 1);
    }
    publish_play_display();
}

void pmotion_at(float t) {
    fill_candidates(pcandidates, t, kMotionLimit, false);
    if (dbp && t >= sndstart && t <= sndlen) con.printf("TIME:\t%f\n", static_cast<double>(t));
}

void stop() {
    // A repeated call returns here, without another fade wait or message.
    if (!wgen.unit || !wgen.playing) return;
    fade_and_stop(wgen);
    con.line("Stop");
    publish_play_display();
}

void mmotion() {
    const float t = wgen.time;
    const bool band = wgen.mode != 0;
    // Must come before the fill, which reads the selection flags this call rewrites.
    if (band) wheel_band_select(mmif);
    fill_candidates(pcandidates, t, band ? kFullLimit : kMotionLimit, band);
    gPlayDisplay.cursor_u = time_to_u(t);
    wgen.last_position = t;
}

void qplay(float start, float end) {
    con.printf("->start_time: %fs\tend_time: %fs\n", static_cast<double>(start), static_cast<double>(end));
    // Refused before any zone state is touched, so a rejected zone leaves the previous one in
    // place.
    if (end < start || end < sndstart) {
        con.line("No zone selected");
        return;
    }
    count_candidates();
    zgen.zone_start = start;
    zgen.time = start;
    zgen.zone_end = std::min(end, sndlen);
    if (dbp) con.printf("live_gain = %f\n", static_cast<double>(live_gain));
    fill_candidates(pcandidates, start, kFullLimit, false);
    fill_candidates(qcandidates, start, kFullLimit, false);
    zgen.frame_counter = 0;
    if (start_generator(zgen, qcandidates) && dbp) con.printf("WPlaying = %d\n", 1);
    publish_play_display();
}

// Only start is used for the fill, and end is just printed. zone_start, zone_end and time are not
// set here, yet qmotion runs on them, so they must already describe the zone.
void tqplay(float start, float end) {
    con.printf("|->start_time: %fs\tend_time: %fs\n", static_cast<double>(start), static_cast<double>(end));
    count_candidates();
    fill_candidates(qcandidates, start, kFullLimit, zgen.mode != 0);
    zgen.frame_counter = 0;
    if (start_generator(zgen, qcandidates) && dbp) con.printf("ZPlaying = %d\n", 1);
    publish_play_display();
}

void qmotion() {
    const float T = zgen.time;
    // Seconds covered by one callback: 512 frames at 44100 Hz are about 0.0116 s.
    const float d = static_cast<float>(zgen.frames_per_callback / R);
    const float zstart = zgen.zone_start, zend = zgen.zone_end;
    const bool sel = zgen.mode != 0;
    const float limit = sel ? kFullLimit : kMotionLimit;
    if (dbp && T >= sndstart && T <= sndlen) con.printf("TIME:\t%F\n", static_cast<double>(T));
    if (dbp) con.print("q");
    if (!ran) {
        fill_candidates(qcandidates, T, limit, sel);
    } else {
        const int m = std::min<int>(numbOfCands, static_cast<int>(std::min(qcandidates.size(), parray.size())));
        for (int i = 0; i < m; ++i) {
            float& head = times[static_cast<std::size_t>(i)];
            // A head never lags behind the zone clock. Once inside the last callback length it
            // jumps: in a zone from 2 to 4 s, a draw of 0.25 puts it at 2.5 s.
            head = std::max(head, T);
            if (head > zend - d) head = zstart + randf() * (zend - zstart);
            sample_partial(parray[static_cast<std::size_t>(i)], head, limit, sel, qcandidates[static_cast<std::size_t>(i)]);
        }
    }
    publish_play_display();
    request_redisplay();
    // Tested one callback length early, so that the run ends or loops before the clock passes the
    // zone's end.
    if (zgen.playing && T >= zend - d) {
        if (!zloop) {
            fade_and_stop(zgen);
            // Rewound only after the unit has stopped; when looping, the generator keeps running
            // and just its clock goes back.
            zgen.time = zstart;
            con.line("  Synthesis completed, zgAU stopped");
            if (dbp) con.printf("  zgen.endtime = %f\n", static_cast<double>(zend));
            // The idle task passes to the buffer player if that is still active, otherwise it is
            // switched off.
            set_idle_task(fplayer.state != 0 ? kIdlePlayer : kIdleNone);
            publish_play_display();
        } else {
            zgen.time = zstart;
        }
    }
}

void zone_stop() {
    // Checks only for a unit, not for playing, so the fade wait and the message also happen when
    // no run is sounding.
    if (!zgen.unit) return;
    fade_and_stop(zgen);
    con.printf("  Synthesis halted @ %fs, zgAU stopped\n", static_cast<double>(zgen.time));
    publish_play_display();
}

void publish_play_display() {
    // Relaxed order keeps each value whole but does not tie them together: a reader may see a new
    // flag beside an old time.
    constexpr auto r = std::memory_order_relaxed;
    gPlayDisplay.live_playing.store(wgen.playing || zgen.playing, r);
    gPlayDisplay.zone_playing.store(zgen.playing != 0, r);
    gPlayDisplay.zone_time.store(zgen.time, r);
    gPlayDisplay.buffer_playing.store(fplayer.running != 0, r);
    gPlayDisplay.buffer_looping.store(fplayer.loop != 0, r);
    gPlayDisplay.buffer_time.store(fplayer.time, r);
}
