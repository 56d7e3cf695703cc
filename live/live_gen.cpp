// The live oscillator banks. Phases are integer indices into one period of len = R entries, so a frequency
// sounds in whole hertz; the block is rendered into a per-frame sum. The bank computes the sine of each phase
// (by a polynomial, or for still oscillators by a recurrence restarted from it); the plain loop beside it reads
// the sine table, and the two differ by no more than the table's largest step between neighbours times the
// amplitudes.
#include "live/live_gen.h"

#include <algorithm>
#include <cmath>

#include "live/live_sine.h"
#include "sound/unit_setup.h"
#include "sound/output_unit.h"
#include "live/sine_table.h"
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
    const float r = 1.0f / static_cast<float>(n);
    float* mix = g.mix.data();
    std::fill(mix, mix + n, 0.0f);
    // Oscillators whose steps stay within one period go to the polynomial bank, side by side; any other that
    // sounds adds its terms at once (the sums need no particular order).
    g.bank.clear();
    for (int i = 0; i < m; ++i) {
        const Ramp ramp = take_targets(g, cands[i], i, r);
        int p = g.phases[i];
        if (p < 0 || p >= len) p = positive_mod(p, len);
        const int first = step_at(ramp, 0), last = step_at(ramp, n - 1);
        const bool in_period = first >= 0 && first < len && last >= 0 && last < len;
        const SineRamp osc{p, ramp.amp, ramp.amp_step, ramp.freq, ramp.freq_step};
        if (ramp.amp == 0 && g.target_amps[i] == 0) {
            g.phases[i] = advance_silent(p, ramp, n, len);
        } else if (in_period) {
            g.bank_members[static_cast<std::size_t>(g.bank.add(osc))] = i;
        } else {
            g.phases[i] = add_sine_any(mix, osc, n, len);
        }
        finish_candidate(g, i);
    }
    add_sine_bank(mix, g.bank, n, len);
    g.bank.for_each_slot([&](int j) {
        const auto k = static_cast<std::size_t>(j);
        g.phases[static_cast<std::size_t>(g.bank_members[k])] = g.bank.phase[k];
    });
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
