// The live banks' sine: the bank's oscillators in the lanes of vectors (16, 8 or 4 of them, as wide as the
// processor allows), the block in chunks of frames. Each lane keeps its own integer phase, so the phases are
// exactly a frame-by-frame loop's; each frame's terms are summed lane by lane and the lanes added into the mix
// at the end of the chunk. No shuffles, gathers or conversions of the phase: a phase becomes a float by setting
// it as the mantissa bits of a fixed power of two. Gliding or fading oscillators evaluate a polynomial at every
// frame; still ones (a held key, a resting mouse) run a recurrence restarted from the polynomial.
#include "live/live_sine.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "live/live_lanes.h"
#include "live/live_moving.h"
#include "live/live_still.h"
#include "core/table.h"
#include "core/vector_targets.h"

namespace {

using namespace live_lanes;

constexpr std::uint32_t kChunk = 512;  // frames per pass over the bank: its lane sums stay in the first cache

template <int W, bool kFma>
__attribute__((always_inline)) inline void bank_body(float* mix, SineBank& b, std::uint32_t n, int len) {
    using F = typename Vec<W>::F;
    const PhaseScale s = phase_scale(len);
    // Each run in whole groups: the still ones from slot 0, the moving ones up to the last slot. Lanes past
    // either run's oscillators are silent; every phase into quarter entries shifted by a quarter period.
    const int still_group_count = (b.still + W - 1) / W;
    const int moving_first = (SineBank::kSlots - b.moving) / W * W;
    auto silence = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            const auto k = static_cast<std::size_t>(i);
            b.phase[k] = 0;
            b.amp[k] = b.amp_step[k] = b.freq[k] = b.freq_step[k] = 0;
        }
    };
    silence(b.still, still_group_count * W);
    silence(moving_first, SineBank::kSlots - b.moving);
    auto to_quarters = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            const auto k = static_cast<std::size_t>(i);
            const std::int32_t p = b.phase[k] + s.offset;
            b.phase[k] = 4 * (p >= len ? p - len : p);
        }
    };
    to_quarters(0, still_group_count * W);
    to_quarters(moving_first, SineBank::kSlots);
    alignas(64) F sums[kChunk];
    for (std::uint32_t k0 = 0; k0 < n; k0 += kChunk) {
        const std::uint32_t frames = n - k0 < kChunk ? n - k0 : kChunk;
        for (std::uint32_t j = 0; j < frames; ++j) sums[j] = F{};
        still_bank<W, kFma, kStillRun<W>>(sums, b, still_group_count, frames, s);
        for (int first = moving_first; first < SineBank::kSlots;) {
            if (first + kGlideRun * W <= SineBank::kSlots && glides<W>(b, first, kGlideRun)) {
                glide_groups<W, kFma, kGlideRun>(sums, b, first, k0, frames, s);
                first += kGlideRun * W;
            } else if (glides<W>(b, first, 1)) {
                glide_groups<W, kFma, 1>(sums, b, first, k0, frames, s);
                first += W;
            } else {
                fade_group<W, kFma>(sums, b, first, k0, frames, s);
                first += W;
            }
        }
        for (std::uint32_t j = 0; j < frames; ++j) {
            float sum = 0;
            for (int l = 0; l < W; ++l) sum += sums[j][l];
            mix[k0 + j] += sum;
        }
    }
    b.for_each_slot([&](int i) {
        const auto k = static_cast<std::size_t>(i);
        const std::int32_t p = b.phase[k] / 4 - s.offset;
        b.phase[k] = p < 0 ? p + len : p;
    });
}

__attribute__((target(LT_AVX512))) void bank_avx512(float* mix, SineBank& b, std::uint32_t n, int len) {
    bank_body<16, true>(mix, b, n, len);
}
__attribute__((target("avx2,fma"))) void bank_avx2(float* mix, SineBank& b, std::uint32_t n, int len) {
    bank_body<8, true>(mix, b, n, len);
}
void bank_plain(float* mix, SineBank& b, std::uint32_t n, int len) { bank_body<4, false>(mix, b, n, len); }

using BankFn = void (*)(float*, SineBank&, std::uint32_t, int);

// The widest the processor has within a limit; chosen before any stream starts.
BankFn chosen_bank(RenderVectors limit) {
    __builtin_cpu_init();
    if (limit >= RenderVectors::avx512 && __builtin_cpu_supports("avx512f") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
        __builtin_cpu_supports("avx512bw"))
        return bank_avx512;
    if (limit >= RenderVectors::avx2 && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return bank_avx2;
    return bank_plain;
}
std::atomic<BankFn> bank_fn{chosen_bank(RenderVectors::avx512)};

float cos_poly(float r) {
    const float u = r * r;
    float q = static_cast<float>(kCos[kTerms - 1]);
    for (int t = kTerms - 2; t >= 0; --t) q = q * u + static_cast<float>(kCos[t]);
    return q;
}

}  // namespace

int add_sine_any(float* mix, const SineRamp& o, std::uint32_t n, int len) {
    const float to_radians = static_cast<float>(kTwoPi / len);
    const int quarter = len / 4;
    const float centre = static_cast<float>(len) / 4 + static_cast<float>(quarter);
    int p = o.phase;
    for (std::uint32_t k = 0; k < n; ++k) {
        const float kf = static_cast<float>(k);
        long long q = (static_cast<long long>(p) + static_cast<int>(o.freq + o.freq_step * kf)) % len;
        p = static_cast<int>(q < 0 ? q + len : q);
        const int w = p + quarter >= len ? p + quarter - len : p + quarter;  // as in the lanes
        mix[k] += cos_poly((static_cast<float>(w) - centre) * to_radians) * (o.amp + o.amp_step * kf);
    }
    return p;
}

void limit_live_vectors(RenderVectors widest) { bank_fn.store(chosen_bank(widest), std::memory_order_relaxed); }

void add_sine_bank(float* mix, SineBank& bank, std::uint32_t n, int len) {
    if (len <= kMaxLaneLen) {
        bank_fn.load(std::memory_order_relaxed)(mix, bank, n, len);
        return;
    }
    bank.for_each_slot([&](int i) {
        const auto k = static_cast<std::size_t>(i);
        const SineRamp o{bank.phase[k], bank.amp[k], bank.amp_step[k], bank.freq[k], bank.freq_step[k]};
        bank.phase[k] = add_sine_any(mix, o, n, len);
    });
}
