// The live oscillator banks. Phases are integer indices into the one-period sine table, so a frequency sounds
// in whole hertz; the block is rendered oscillator by oscillator into a per-frame sum, which adds the same terms
// in the same order as a frame-by-frame loop and so gives the same samples.
#include "audio/live_gen.h"

#include <algorithm>
#include <cmath>

#include "audio/unit_setup.h"
#include "audio/output_unit.h"
#include "audio/sine_table.h"
#include "core/notices.h"
#include "core/settings.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

int positive_mod(long long v, int len) {
    long long r = v % len;
    return static_cast<int>(r < 0 ? r + len : r);
}

// A value the bank can compute with: anything not finite counts as 0.
float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

struct Ramp {
    float amp;       // amplitude at frame 0
    float amp_step;  // added per frame
    float freq;      // frequency at frame 0 (Hz)
    float freq_step; // added per frame
};

// Phase step of frame k: the frequency reached at k, truncated to whole table entries.
inline int step_at(const Ramp& r, std::uint32_t k) { return static_cast<int>(r.freq + r.freq_step * static_cast<float>(k)); }
inline float amp_at(const Ramp& r, std::uint32_t k) { return r.amp + r.amp_step * static_cast<float>(k); }

// A silent oscillator (zero amplitude at both ends) adds only zeros, which leave the sum unchanged: only its
// phase moves on.
int advance_silent(int p, const Ramp& r, std::uint32_t n, int len) {
    long long sum = 0;
    if (r.freq_step == 0) {
        sum = static_cast<long long>(step_at(r, 0)) * n;
    } else {
        for (std::uint32_t k = 0; k < n; ++k) sum += step_at(r, k);
    }
    return positive_mod(p + sum, len);
}

// Steady frequency: the phase of frame k is p + (k + 1) * step, kept in range by one subtraction per frame, in
// lanes of eight frames so that the phase updates run side by side.
int add_steady(float* mix, int p, const Ramp& r, std::uint32_t n, int len, const float* table) {
    const int step = step_at(r, 0);
    constexpr int kLanes = 8;
    int q[kLanes];
    int cur = p;
    for (int j = 0; j < kLanes; ++j) {
        cur += step;
        if (cur >= len) cur -= len;
        q[j] = cur;
    }
    const int stride = static_cast<int>((static_cast<long long>(step) * kLanes) % len);
    std::uint32_t k = 0;
    if (r.amp_step == 0) {
        const float a = r.amp;
        for (; k + kLanes <= n; k += kLanes) {
            for (int j = 0; j < kLanes; ++j) mix[k + j] += table[q[j]] * a;
            for (int j = 0; j < kLanes; ++j) {
                q[j] += stride;
                q[j] -= (q[j] >= len) ? len : 0;
            }
        }
    } else {
        for (; k + kLanes <= n; k += kLanes) {
            for (int j = 0; j < kLanes; ++j) mix[k + j] += table[q[j]] * amp_at(r, k + j);
            for (int j = 0; j < kLanes; ++j) {
                q[j] += stride;
                q[j] -= (q[j] >= len) ? len : 0;
            }
        }
    }
    // The rest of the block, and the phase after its last frame.
    // After the lanes q[j] holds the phase of frame k + j, so frame k - 1 had the last lane's less one stride.
    int last = (k == 0) ? p : positive_mod(static_cast<long long>(q[kLanes - 1]) - stride, len);
    for (; k < n; ++k) {
        last += step;
        if (last >= len) last -= len;
        mix[k] += table[last] * amp_at(r, k);
    }
    return last;
}

// Gliding frequency with every step inside one period: one conditional subtraction keeps the phase in range.
int add_glide(float* mix, int p, const Ramp& r, std::uint32_t n, int len, const float* table) {
    for (std::uint32_t k = 0; k < n; ++k) {
        p += step_at(r, k);
        p -= (p >= len) ? len : 0;
        mix[k] += table[p] * amp_at(r, k);
    }
    return p;
}

// Four gliding oscillators with every step inside one period, side by side: their phase chains run in
// parallel and each frame's sum receives their four terms in order. Leaves the phases after the block in p.
void add_four(float* mix, int* p, const Ramp* r, std::uint32_t n, int len, const float* table) {
    int p0 = p[0], p1 = p[1], p2 = p[2], p3 = p[3];
    for (std::uint32_t k = 0; k < n; ++k) {
        p0 += step_at(r[0], k);
        p1 += step_at(r[1], k);
        p2 += step_at(r[2], k);
        p3 += step_at(r[3], k);
        p0 -= (p0 >= len) ? len : 0;
        p1 -= (p1 >= len) ? len : 0;
        p2 -= (p2 >= len) ? len : 0;
        p3 -= (p3 >= len) ? len : 0;
        float s = mix[k];
        s += table[p0] * amp_at(r[0], k);
        s += table[p1] * amp_at(r[1], k);
        s += table[p2] * amp_at(r[2], k);
        s += table[p3] * amp_at(r[3], k);
        mix[k] = s;
    }
    p[0] = p0;
    p[1] = p1;
    p[2] = p2;
    p[3] = p3;
}

// Steps outside one period (a sample rate below twice the frequency, or a negative frequency): a full
// reduction per frame.
int add_any(float* mix, int p, const Ramp& r, std::uint32_t n, int len, const float* table) {
    for (std::uint32_t k = 0; k < n; ++k) {
        p = positive_mod(static_cast<long long>(p) + step_at(r, k), len);
        mix[k] += table[p] * amp_at(r, k);
    }
    return p;
}

// Takes the block's targets from the candidates; returns the ramp from the previous targets.
Ramp take_targets(LiveGen& g, const Candidate& c, int i, float r) {
    const std::uint8_t act = c.active;
    const float ta = act ? finite_or_zero(c.amp) : 0.0f;
    const float tf = finite_or_zero(c.freq);
    g.active[i] = act;
    g.target_amps[i] = ta;
    g.target_freqs[i] = tf;
    const float pa = g.prev_amps[i], pf = g.prev_freqs[i];
    return Ramp{pa, (ta - pa) * r, pf, (tf - pf) * r};
}

void finish_candidate(LiveGen& g, int i) {
    g.prev_amps[i] = g.target_amps[i];
    g.prev_freqs[i] = g.target_freqs[i];
}

// The envelope of the block by state, applied to the sums; then the state moves on (unless the window or MIDI
// thread changed it meanwhile).
void apply_envelope(LiveGen& g, const float* mix, float* out, std::uint32_t n, float gain) {
    const std::int32_t st = g.state.load(kRelaxed);
    const float fn = static_cast<float>(n);
    switch (st) {
        case 1:
            for (std::uint32_t k = 0; k < n; ++k) out[k] = mix[k] * (static_cast<float>(k) / fn * gain);
            break;
        case 2:
            for (std::uint32_t k = 0; k < n; ++k) out[k] = mix[k] * gain;
            break;
        case 3:
            for (std::uint32_t k = 0; k < n; ++k) out[k] = mix[k] * ((1.0f - static_cast<float>(k) / fn) * gain);
            break;
        default:
            std::fill(out, out + n, 0.0f);
            break;
    }
    std::int32_t expected = st;
    if (st == 1) g.state.compare_exchange_strong(expected, 2, kRelaxed);
    if (st == 3) g.state.compare_exchange_strong(expected, 0, kRelaxed);
}

void advance_frame_counter(LiveGen& g, std::uint32_t n) {
    double fc = g.frame_counter.load(kRelaxed) + n;
    if (fc > R) fc -= R;
    g.frame_counter.store(fc, kRelaxed);
}

int live_count() {
    const int m = numbOfCands;
    return std::clamp(m, 0, kMaxLiveCandidates - 1);
}

// A start asked for a fresh beginning: the candidates become both ends of the first ramps (silent for an
// inactive one), so the fade-in does not glide from the values of an earlier run.
void take_fresh_start(LiveGen& g, const CandidateList& cands, int m) {
    if (!g.restart.exchange(false, std::memory_order_acquire)) return;
    for (int i = 0; i < m; ++i) {
        const Candidate& c = cands[static_cast<std::size_t>(i)];
        const std::uint8_t act = c.active;
        g.active[static_cast<std::size_t>(i)] = act;
        g.prev_freqs[static_cast<std::size_t>(i)] = finite_or_zero(c.freq);
        g.prev_amps[static_cast<std::size_t>(i)] = act ? finite_or_zero(c.amp) : 0.0f;
    }
}

// Keeps a block within the fixed arrays (n frames, m candidates); without a sine table or frames the block is
// silent and false returned.
bool bound_block(float* out, std::uint32_t& n, int& m, int len) {
    n = std::min(n, kMaxBlock);
    m = std::clamp(m, 0, kMaxLiveCandidates);
    if (len > 0 && n > 0) return true;
    std::fill(out, out + n, 0.0f);
    return false;
}

void create_tone_unit(LiveGen& g, RenderProc proc, const char* stream) {
    static constexpr UnitSetupMessages kMessages{"Couldn't get audio unit instance", "Error setting callback: ",
                                                 "Couldn't get sample rate",
                                                 "Couldn't set StreamFormat on input scope / bus 0",
                                                 "Error initializing unit:"};
    set_up_output_unit(g.unit, stream, proc, &g, kMessages);  // without sound the generator has no unit
    g.phase_step = static_cast<float>(kTwoPi / R);
    g.playing = 0;
    g.midi_started = 0;
}

}  // namespace

void render_bank(LiveGen& g, const Candidate* cands, int m, float* out, std::uint32_t n, float gain) {
    const int len = static_cast<int>(Sin.size());
    if (!bound_block(out, n, m, len)) return;
    const float* table = Sin.data();
    const float r = 1.0f / static_cast<float>(n);
    float* mix = g.mix.data();
    std::fill(mix, mix + n, 0.0f);
    // Gliding oscillators whose steps stay within one period wait in groups of four; any other oscillator that
    // sounds first renders the waiting ones singly, so every frame still receives its terms in index order.
    int group[4];
    Ramp ramps[4];
    int phases[4];
    int waiting = 0;
    auto render_waiting_singly = [&] {
        for (int j = 0; j < waiting; ++j) {
            const int i = group[j];
            g.phases[i] = add_glide(mix, phases[j], ramps[j], n, len, table);
        }
        waiting = 0;
    };
    for (int i = 0; i < m; ++i) {
        const Ramp ramp = take_targets(g, cands[i], i, r);
        int p = g.phases[i];
        if (p < 0 || p >= len) p = positive_mod(p, len);
        const int first = step_at(ramp, 0), last = step_at(ramp, n - 1);
        const bool in_period = first >= 0 && first < len && last >= 0 && last < len;
        if (ramp.amp == 0 && g.target_amps[i] == 0) {
            g.phases[i] = advance_silent(p, ramp, n, len);
        } else if (in_period && ramp.freq_step == 0) {
            render_waiting_singly();
            g.phases[i] = add_steady(mix, p, ramp, n, len, table);
        } else if (in_period) {
            group[waiting] = i;
            ramps[waiting] = ramp;
            phases[waiting] = p;
            if (++waiting == 4) {
                add_four(mix, phases, ramps, n, len, table);
                for (int j = 0; j < 4; ++j) g.phases[group[j]] = phases[j];
                waiting = 0;
            }
        } else {
            render_waiting_singly();
            g.phases[i] = add_any(mix, p, ramp, n, len, table);
        }
        finish_candidate(g, i);
    }
    render_waiting_singly();
    apply_envelope(g, mix, out, n, gain);
}

void render_bank_naive(LiveGen& g, const Candidate* cands, int m, float* out, std::uint32_t n, float gain) {
    const int len = static_cast<int>(Sin.size());
    if (!bound_block(out, n, m, len)) return;
    const float r = 1.0f / static_cast<float>(n);
    static Ramp ramps[kMaxLiveCandidates];
    for (int i = 0; i < m; ++i) ramps[i] = take_targets(g, cands[i], i, r);
    float* mix = g.mix.data();
    for (std::uint32_t k = 0; k < n; ++k) {
        float s = 0;
        for (int i = 0; i < m; ++i) {
            long long ph = static_cast<long long>(g.phases[i]) + step_at(ramps[i], k);
            g.phases[i] = positive_mod(ph, len);
            s += Sin[static_cast<std::size_t>(g.phases[i])] * amp_at(ramps[i], k);
        }
        mix[k] = s;
    }
    for (int i = 0; i < m; ++i) finish_candidate(g, i);
    apply_envelope(g, mix, out, n, gain);
}

void AdditiveNFRenderProc(void* context, float* out, std::uint32_t frames) {
    LiveGen& g = *static_cast<LiveGen*>(context);
    // Reported once per change of the server's block size rather than on every callback.
    if (frames != 512 && frames != g.reported_frames) post_notice("INNF = %d\n", static_cast<int>(frames));
    g.reported_frames = frames;
    const int m = live_count();
    take_fresh_start(g, pcandidates, m);
    for (std::uint32_t done = 0; done < frames;) {
        const std::uint32_t n = std::min(frames - done, kMaxBlock);
        render_bank(g, pcandidates.data(), m, out + done, n, 1.0f);
        advance_frame_counter(g, n);
        done += n;
    }
}

void AdditiveNFRenderProc1(void* context, float* out, std::uint32_t frames) {
    LiveGen& g = *static_cast<LiveGen*>(context);
    g.frames_per_callback.store(frames, kRelaxed);
    const int m = live_count();
    take_fresh_start(g, qcandidates, m);
    const float sound_end = g.sound_end.load(kRelaxed);
    for (std::uint32_t done = 0; done < frames;) {
        const std::uint32_t n = std::min(frames - done, kMaxBlock);
        render_bank(g, qcandidates.data(), m, out + done, n, g.floatmax.load(kRelaxed));
        advance_frame_counter(g, n);
        done += n;
        std::int32_t st = g.state.load(kRelaxed);
        if (st != 0) {
            const float block = static_cast<float>(n / R);
            const float t = g.time.load(kRelaxed) + block;
            g.time.store(t, kRelaxed);
            if (dbp) post_notice("Time: %f\n", static_cast<double>(t));
            // The run fades out by itself one block before the end of the sound.
            if (t >= sound_end - block) g.state.compare_exchange_strong(st, 3, kRelaxed);
        }
    }
    if (g.state.load(kRelaxed) == 0) g.playing = 0;
}

void createAdditiveNFToneUnit(LiveGen& g) { create_tone_unit(g, AdditiveNFRenderProc, "lumentrove-cursor"); }

void createAdditiveNFToneUnit1(LiveGen& g) {
    create_tone_unit(g, AdditiveNFRenderProc1, "lumentrove-zone");
    g.zone_plays = 0;
    g.mode = 0;
    g.floatmax = 1.0f;
}
