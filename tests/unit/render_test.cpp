// The offline renderers: lengths, normalisation, threads, onset ramp, selected runs and their fades, the fast
// oscillator against the per-sample reference, the debug renderer, and a 440 Hz tone as sox hears it.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <thread>

#include "synth/aiff.h"
#include "synth/oscillator.h"
#include "synth/render.h"
#include "synth/render_deal.h"
#include "synth/share_sums.h"
#include "live/float_player.h"
#include "live/render_buffer.h"
#include "synth/sine.h"
#include "core/settings.h"
#include "sound_test_support.h"

namespace {

Breakpoint bp(float time, float freq, float amp, float phase = 0) {
    Breakpoint b;
    b.time = time;
    b.freq = freq;
    b.amp = amp;
    b.phase = phase;
    return b;
}

// Installs partials as a reader would, with phases continued from each first one, and the time range.
void load(std::vector<std::vector<Breakpoint>> ps) {
    for (auto& p : ps) {
        continue_phases(p);
        append_partial(std::move(p));
    }
    allocate_side_arrays();
    recompute_times();
}

// n breakpoints from t0 every dt s, frequency and level gliding from (f0, a0) to (f1, a1).
std::vector<Breakpoint> glide(int n, float t0, float dt, float f0, float f1, float a0, float a1, float phase) {
    std::vector<Breakpoint> v;
    for (int i = 0; i < n; ++i) {
        float u = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0;
        v.push_back(bp(t0 + dt * static_cast<float>(i), f0 + (f1 - f0) * u, a0 + (a1 - a0) * u, phase));
    }
    return v;
}

// The render threads' oscillator on partials 0 .. partials-1 alone, its exact sums unscaled to single precision.
std::vector<float> fast_render(bool selected_only, std::int64_t N) {
    std::vector<double> acc(static_cast<std::size_t>(N));
    const double scale = accumulation_scale(parray, partials);
    render_partials(parray, partials, 0, 1, selected_only, R, scale, acc.data(), N);
    std::vector<float> v(acc.size());
    for (std::size_t k = 0; k < v.size(); ++k) v[k] = static_cast<float>(acc[k] / scale);
    return v;
}

std::vector<float> rendered() {
    const float* d = fBuffer();
    return d ? std::vector<float>(d, d + fbuffersize()) : std::vector<float>{};
}

float peak_of(const std::vector<float>& v, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    float p = 0;
    for (std::size_t k = from; k < std::min(to, v.size()); ++k) p = std::max(p, std::fabs(v[k]));
    return p;
}

float max_difference(const std::vector<float>& a, const std::vector<float>& b) {
    float d = 0;
    for (std::size_t k = 0; k < std::min(a.size(), b.size()); ++k) d = std::max(d, std::fabs(a[k] - b[k]));
    return a.size() == b.size() ? d : INFINITY;
}

// A varied table: glides up and down, phases below and above pi, staggered starts, segments shorter than a
// sample, a partial of one breakpoint, and one ending after the sound's end as the table claims it.
// together: every partial starts at 0 with breakpoints at the same times, as the harmonics of one note do.
void varied_table(bool together = false) {
    std::vector<std::vector<Breakpoint>> ps;
    for (int i = 0; i < 37; ++i) {
        float t0 = together ? 0.0f : 0.013f * static_cast<float>(i % 7);
        float dt = together ? 0.0173f : 0.0173f + 0.001f * static_cast<float>(i % 3);
        float f0 = 80.0f + 211.0f * static_cast<float>(i), f1 = f0 * (i % 2 ? 1.3f : 0.7f);
        ps.push_back(glide(together ? 14 : 12 + i % 5, t0, dt, f0, f1, -12.0f - static_cast<float>(i % 9), -30,
                           i % 3 == 0 ? 0.0f : 4.0f));
    }
    ps[5].insert(ps[5].begin() + 3, ps[5][3]);     // two breakpoints at one time
    ps[6][4].time = ps[6][3].time + 1e-6f;         // a segment shorter than a sample
    ps.push_back({bp(0.05f, 440, -6)});            // a single breakpoint
    load(std::move(ps));
}

using Render = SoundTest;

}  // namespace

// The largest error of sine(x) in units of the last place of the exact sine, over [-16, 16] sampled finely and
// the neighbourhoods of the multiples of pi / 2 (every float in [-16, 16] was checked when the sines were written).
template <class Sine>
float worst_ulp(Sine sine) {
    float worst = 0;
    auto check = [&](float x) {
        double exact = std::sin(static_cast<double>(x));
        float ref = static_cast<float>(exact);
        double ulp = std::fabs(static_cast<double>(std::nextafter(ref, INFINITY)) - ref);
        worst = std::max(worst, static_cast<float>(std::fabs(sine(x) - exact) / ulp));
    };
    for (int i = -2000000; i <= 2000000; ++i) check(static_cast<float>(i) * 8e-6f);
    for (int n = -10; n <= 10; ++n) {
        float z = static_cast<float>(n * 3.14159265358979 / 2);
        for (int k = -50; k <= 50; ++k) check(z + std::ldexp(static_cast<float>(k), -20));
    }
    return worst;
}

__attribute__((target("fma"))) float fma_sine(float x) { return fast_sinf_fma(x); }
__attribute__((target("fma"))) float near_sine(float x) { return near_sinf_fma(x); }

TEST(FastSine, WithinTwoUlpOfTheExactSine) {
    EXPECT_LE(worst_ulp([](float x) { return fast_sinf(x); }), 2.0f);
    EXPECT_TRUE(std::isnan(fast_sinf(NAN)));
    EXPECT_TRUE(std::isfinite(fast_sinf(1e30f)));
    __builtin_cpu_init();
    if (__builtin_cpu_supports("fma")) {
        EXPECT_LE(worst_ulp(fma_sine), 2.0f);
        EXPECT_LE(worst_ulp(near_sine), 2.0f);
        // The near form's whole range, where the reduction takes the most from n.
        float far = 0;
        for (int i = -100000; i <= 100000; ++i) {
            float x = static_cast<float>(i) * 3.99e5f / 100000.0f;
            double exact = std::sin(static_cast<double>(x));
            float ulp = std::nextafter(std::fabs(static_cast<float>(exact)), INFINITY) - std::fabs(static_cast<float>(exact));
            far = std::max(far, static_cast<float>(std::fabs(near_sine(x) - exact) / ulp));
        }
        EXPECT_LE(far, 2.0f);
        EXPECT_TRUE(std::isfinite(fma_sine(-1e30f)));
    }
}

// The single-precision wrap of the render threads gives the double-precision wrap's phase bit for bit: every
// float from 4 pi to 64, then every 61st up to the limit, and the values around the limit and the powers of two.
TEST(PhaseWrap, NearWrapIsTheDoubleWrapBitForBit) {
    auto same = [](float x) {
        return std::bit_cast<std::uint32_t>(wrap_phase_near(x)) == std::bit_cast<std::uint32_t>(wrap_phase(x));
    };
    std::int64_t differ = 0;
    const auto lo = std::bit_cast<std::uint32_t>(12.0f), dense = std::bit_cast<std::uint32_t>(64.0f),
               hi = std::bit_cast<std::uint32_t>(kNearWrapLimit);
    for (std::uint32_t u = lo; u < hi; u += u < dense ? 1 : 61) differ += !same(std::bit_cast<float>(u));
    for (int e = 4; e < 19; ++e)
        for (int d = -3; d <= 3; ++d) differ += !same(std::bit_cast<float>(std::bit_cast<std::uint32_t>(std::ldexp(1.0f, e)) + d));
    for (int d = -100; d <= 100; ++d) differ += !same(std::bit_cast<float>(hi + d));
    EXPECT_EQ(differ, 0);
    EXPECT_TRUE(std::isnan(wrap_phase_near(NAN)));
}

// The shares' queues: a worker takes its own share from the front, then what is left at the back of the fullest
// other share; with workers drawing at once from every share, each partial is taken exactly once.
TEST_F(Render, ShareQueuesHandEachPartialToOneWorker) {
    ShareQueues q({{1, 2}, {3, 4, 5, 6, 7}, {}});
    EXPECT_EQ(q.take(0), 1);
    EXPECT_EQ(q.take(2), 7);  // its own share is empty: the back of the fullest
    EXPECT_EQ(q.take(0), 2);
    EXPECT_EQ(q.take(0), 6);
    EXPECT_EQ(q.take(1), 3);

    std::vector<std::vector<int>> lists(5);
    for (int p = 0; p < 5000; ++p) lists[static_cast<std::size_t>(p % 3 == 0 ? 0 : p % 5)].push_back(p);
    ShareQueues many(lists);
    std::vector<std::vector<int>> taken(8);
    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w)
        workers.emplace_back([&, w] {
            for (int p; (p = many.take(w % 5)) >= 0;) taken[static_cast<std::size_t>(w)].push_back(p);
        });
    for (auto& w : workers) w.join();
    std::vector<int> all;
    for (const auto& t : taken) all.insert(all.end(), t.begin(), t.end());
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), 5000u);
    for (int p = 0; p < 5000; ++p) EXPECT_EQ(all[static_cast<std::size_t>(p)], p);
}

// Dealing by cost: every partial that sounds goes to exactly one share, in ascending order within it, and the
// shares' costs differ by no more than the costliest partial.
TEST_F(Render, PartialsAreDealtEvenlyByCost) {
    varied_table();
    R = 44100;
    const std::int64_t N = 8000;
    for (bool sel_only : {false, true}) {
        if (sel_only)
            for (auto& p : parray)
                for (std::size_t j = 0; j < p.size(); ++j) p[j].selected = j % 3 != 2 ? 1 : 0;
        for (int shares : {1, 3, 7, 64}) {
            auto dealt = deal_by_cost(parray, partials, shares, sel_only, R, N);
            ASSERT_EQ(dealt.size(), static_cast<std::size_t>(shares));
            std::vector<int> seen(static_cast<std::size_t>(partials), 0);
            std::int64_t most = 0, least = INT64_MAX, costliest = 0;
            for (const auto& d : dealt) {
                EXPECT_TRUE(std::is_sorted(d.begin(), d.end()));
                std::int64_t sum = 0;
                for (int p : d) {
                    ++seen[static_cast<std::size_t>(p)];
                    std::int64_t c = partial_cost(parray[static_cast<std::size_t>(p)], sel_only, R, N);
                    sum += c;
                    costliest = std::max(costliest, c);
                }
                most = std::max(most, sum);
                least = std::min(least, sum);
            }
            for (int p = 0; p < partials; ++p)
                EXPECT_EQ(seen[static_cast<std::size_t>(p)], partial_cost(parray[static_cast<std::size_t>(p)], sel_only, R, N) > 0 ? 1 : 0)
                    << "partial " << p << ", " << shares << " shares";
            if (shares < partials) {
                EXPECT_LE(most - least, costliest) << shares << " shares";
            }
        }
    }
}

TEST_F(Render, FastPathMatchesTheReference) {
    varied_table();
    sndlen = 0.2f;  // the longer partials end after it: nothing is written at or beyond N
    R = 48000;
    auto N = static_cast<std::int64_t>(std::trunc(48000.0f * sndlen));
    for (int sel = 0; sel < 2; ++sel) {
        if (sel)
            for (auto& p : parray)
                for (std::size_t j = 0; j < p.size(); ++j) p[j].selected = (j % 5 == 1 || j % 5 == 2 || j % 5 == 4) ? 1 : 0;
        std::vector<float> ref(static_cast<std::size_t>(N));
        render_partials_scalar(parray, partials, 0, 1, sel == 1, R, ref.data(), N);
        float peak = peak_of(ref);
        ASSERT_GT(peak, 0.1f);
        // Each form of the fast path the processor can run; well below one 16-bit step of a render normalised to
        // this peak.
        for (auto v : {RenderVectors::plain, RenderVectors::avx2, RenderVectors::avx512}) {
            render_vectors_limit = v;
            std::vector<float> fast = fast_render(sel == 1, N);
            EXPECT_LT(max_difference(fast, ref) / peak, 0.05f / 32768.0f)
                << "selected only: " << sel << ", vectors " << static_cast<int>(v);
        }
        render_vectors_limit = RenderVectors::avx512;
    }
}

// Every sum is exact, so a render gives the same samples, bit for bit, for any number of threads and any dealing
// of the partials: here against one thread, and against each partial rendered alone, the sums added in reverse
// order, unscaled and normalised to a peak of 0.7. Both renderers, in the widest and the plain vectors, partials
// that start apart and together, a length that is not a whole number of cache lines, and more threads than partials.
TEST_F(Render, SameSamplesBitForBitForAnyThreadCount) {
    for (bool together : {false, true}) {
        reset_table();
        varied_table(together);
        sndlen = 0.37f;
        const auto N = static_cast<std::int64_t>(std::trunc(44100.0f * sndlen));
        ASSERT_NE(N % 16, 0);
        auto bits_differ_at = [](const std::vector<float>& a, const std::vector<float>& b) {
            auto d = std::mismatch(a.begin(), a.end(), b.begin(), b.end(), [](float x, float y) {
                return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y);
            });
            return d.first - a.begin();
        };
        // The widest form the processor has, and the plain one every processor runs.
        for (auto [vectors, sel_only] : {std::pair{RenderVectors::avx512, false}, std::pair{RenderVectors::avx512, true},
                                         std::pair{RenderVectors::plain, true}}) {
            render_vectors_limit = vectors;
            for (auto& p : parray)
                for (std::size_t j = 0; j < p.size(); ++j) p[j].selected = sel_only && j % 4 != 3 ? 1 : 0;
            const double scale = accumulation_scale(parray, partials);
            std::vector<double> sums(static_cast<std::size_t>(N), 0.0), alone(sums.size());
            for (int p = partials - 1; p >= 0; --p) {
                std::fill(alone.begin(), alone.end(), 0.0);
                const int which[] = {p};
                render_partials(parray, which, sel_only, R, scale, alone.data(), N);
                for (std::size_t k = 0; k < sums.size(); ++k) sums[k] += alone[k];
            }
            std::vector<float> mix(sums.size());
            for (std::size_t k = 0; k < mix.size(); ++k) mix[k] = static_cast<float>(sums[k] / scale);
            float peak = peak_of(mix);
            ASSERT_GT(peak, 0.1f);
            const float factor = static_cast<float>(0.7 / static_cast<double>(peak));
            for (float& m : mix) m *= factor;

            std::vector<float> one;
            for (int threads : {1, 2, 3, 7, 64}) {
                zgen.floatmax = -1;
                render_thread_count = threads;
                sel_only ? synssumWT(kRenderKeep, nullptr) : synsumWT(kRenderKeep, nullptr);
                auto v = rendered();
                ASSERT_EQ(v.size(), mix.size());
                if (one.empty()) one = v;
                EXPECT_EQ(bits_differ_at(v, one), N) << threads << " threads, selected only: " << sel_only;
                EXPECT_EQ(bits_differ_at(v, mix), N) << threads << " threads, selected only: " << sel_only;
                EXPECT_EQ(zgen.floatmax, sel_only ? -1.0f : factor) << threads << " threads";
                EXPECT_FLOAT_EQ(peak_of(v), 0.7f);
            }
        }
    }
    render_vectors_limit = RenderVectors::avx512;
    render_thread_count = 0;
}

// A stream advanced in pieces of 1 to 3 blocks, the pieces falling into three different buffers in turn (as
// workers take turns with it), adds up to the same sums as one render of the same partials: the lanes' partials,
// pending segments and phases carry over from piece to piece. More partials than lanes, gaps, runs and fades.
TEST_F(Render, AStreamInPiecesAddsUpToOneRender) {
    varied_table();
    sndlen = 0.37f;
    const auto N = static_cast<std::int64_t>(std::trunc(44100.0f * sndlen));
    for (bool sel_only : {false, true}) {
        for (auto& p : parray)
            for (std::size_t j = 0; j < p.size(); ++j) p[j].selected = sel_only && j % 4 != 3 ? 1 : 0;
        const double scale = accumulation_scale(parray, partials);
        std::vector<double> whole(static_cast<std::size_t>(N), 0.0);
        render_partials(parray, partials, 0, 1, sel_only, R, scale, whole.data(), N);

        int next = 0;
        PartialStream stream(parray, [&] { return next < partials ? next++ : -1; }, sel_only, R, 1, N);
        stream.set_scale(scale);
        std::vector<std::vector<double>> bufs(3, std::vector<double>(static_cast<std::size_t>(N), 0.0));
        int pieces = 0;
        while (stream.advance(bufs[static_cast<std::size_t>(pieces % 3)].data(), 1 + pieces % 3)) ++pieces;
        EXPECT_GT(pieces, 30) << "selected only: " << sel_only;
        EXPECT_FALSE(stream.advance(bufs[0].data(), 1));
        std::int64_t differ = 0;
        for (std::size_t k = 0; k < whole.size(); ++k) differ += bufs[0][k] + bufs[1][k] + bufs[2][k] != whole[k];
        EXPECT_EQ(differ, 0) << "selected only: " << sel_only;
    }
}

// A stream split after some pieces, at any lane, goes on in two that add up to what it would have added alone,
// the part split off taking no new partial.
TEST_F(Render, AStreamSplitAddsUpToItsWhole) {
    varied_table();
    sndlen = 0.37f;
    const auto N = static_cast<std::int64_t>(std::trunc(44100.0f * sndlen));
    const double scale = accumulation_scale(parray, partials);
    std::vector<double> whole(static_cast<std::size_t>(N), 0.0);
    render_partials(parray, partials, 0, 1, false, R, scale, whole.data(), N);
    for (int first : {1, 8, 16, 31}) {
        int next = 0;
        PartialStream stream(parray, [&] { return next < partials ? next++ : -1; }, false, R, 1, N);
        stream.set_scale(scale);
        std::vector<std::vector<double>> bufs(3, std::vector<double>(static_cast<std::size_t>(N), 0.0));
        for (int piece = 0; piece < 5; ++piece) ASSERT_TRUE(stream.advance(bufs[0].data(), 3));
        ASSERT_EQ(stream.lanes_in_use(), 32);
        PartialStream off = stream.split(first);
        EXPECT_EQ(stream.lanes_in_use(), first);
        EXPECT_EQ(off.lanes_in_use(), 32 - first);
        while (stream.advance(bufs[1].data(), 2)) {
        }
        while (off.advance(bufs[2].data(), 2)) {
        }
        std::int64_t differ = 0;
        for (std::size_t k = 0; k < whole.size(); ++k) differ += bufs[0][k] + bufs[1][k] + bufs[2][k] != whole[k];
        EXPECT_EQ(differ, 0) << "split at lane " << first;
        EXPECT_EQ(next, partials) << "split at lane " << first;  // the other partials went to the first stream
    }
}

// Renders of many partials on a few threads, where the last streams are split for the workers that would wait:
// the same samples, bit for bit, as on one thread.
TEST_F(Render, StreamsSplitNearTheEndGiveTheSameSamples) {
    std::vector<std::vector<Breakpoint>> ps;
    for (int i = 0; i < 300; ++i)
        ps.push_back(glide(20 + i % 7, 0.002f * static_cast<float>(i % 11), 0.017f, 100.0f + 37.0f * static_cast<float>(i),
                           90.0f + 41.0f * static_cast<float>(i), -20.0f - static_cast<float>(i % 13), -35, 1.0f));
    load(std::move(ps));
    sndlen = 0.45f;
    render_thread_count = 1;
    synsumWT(kRenderKeep, nullptr);
    const std::vector<float> one = rendered();
    int splits = 0;
    for (int round = 0; round < 4; ++round)
        for (int threads : {2, 3, 5, 8}) {
            RenderPhaseTimes times;
            render_phase_times = &times;
            render_thread_count = threads;
            synsumWT(kRenderKeep, nullptr);
            render_phase_times = nullptr;
            splits += times.splits;
            const std::vector<float> v = rendered();
            ASSERT_EQ(v.size(), one.size());
            EXPECT_EQ(std::memcmp(v.data(), one.data(), v.size() * sizeof(float)), 0) << threads << " threads";
        }
    EXPECT_GT(splits, 0);
    render_thread_count = 0;
}

// The same into sums kept from an earlier render (here full of NaN): each stretch a lane reaches is zeroed once,
// by the first piece that writes there, stretches no lane reaches stay unwritten, and adding up only the written
// ones gives the render again, with the sums kept and begun anew for a second round.
TEST_F(Render, KeptSumsAreZeroedAsTheLanesFirstReachThem) {
    varied_table();
    sndlen = 0.6f;  // past every partial's end: the last stretches stay unwritten
    const auto N = static_cast<std::int64_t>(std::trunc(44100.0f * sndlen));
    const double scale = accumulation_scale(parray, partials);
    std::vector<double> whole(static_cast<std::size_t>(N), 0.0);
    render_partials(parray, partials, 0, 1, false, R, scale, whole.data(), N);

    ShareSums sums;
    for (int round = 0; round < 2; ++round) {
        sums.begin(3, N);
        for (int t = 0; t < 3; ++t) std::fill(sums.share(t).acc, sums.share(t).acc + N, std::nan(""));
        int next = 0;
        PartialStream stream(parray, [&] { return next < partials ? next++ : -1; }, false, R, 1, N);
        stream.set_scale(scale);
        for (int pieces = 0; stream.advance(sums.share(pieces % 3), 1 + pieces % 3); ++pieces) {
        }
        std::int64_t differ = 0, unwritten = 0;
        for (std::int64_t k = 0; k < N; ++k) {
            double sum = 0;
            for (int t = 0; t < 3; ++t)
                if (sums.written(t, k / FreshSums::kChunk)) sum += sums.share(t).acc[k];
            differ += sum != whole[static_cast<std::size_t>(k)];
        }
        for (std::int64_t c = 0; c * FreshSums::kChunk < N; ++c) unwritten += !sums.written(0, c);
        EXPECT_EQ(differ, 0) << "round " << round;
        EXPECT_GT(unwritten, 2) << "round " << round;
    }

    // A lane that finishes a late partial and takes an early one goes back to a stretch nothing wrote yet.
    reset_table();
    std::vector<std::vector<Breakpoint>> late_then_early;
    for (int i = 0; i < 32; ++i) late_then_early.push_back(glide(4, 0.40f, 0.02f, 300.0f + 10.0f * static_cast<float>(i), 300, -20, -20, 0));
    late_then_early.push_back(glide(4, 0.05f, 0.02f, 500, 500, -20, -20, 0));
    load(std::move(late_then_early));
    std::fill(whole.begin(), whole.end(), 0.0);
    render_partials(parray, partials, 0, 1, false, R, scale, whole.data(), N);
    sums.begin(1, N);
    std::fill(sums.share(0).acc, sums.share(0).acc + N, std::nan(""));
    int next = 0;
    PartialStream stream(parray, [&] { return next < partials ? next++ : -1; }, false, R, 1, N);
    stream.set_scale(scale);
    while (stream.advance(sums.share(0), 2)) {
    }
    std::int64_t differ = 0;
    for (std::int64_t k = 0; k < N; ++k)
        differ += (sums.written(0, k / FreshSums::kChunk) ? sums.share(0).acc[k] : 0.0) != whole[static_cast<std::size_t>(k)];
    EXPECT_EQ(differ, 0);

    // A stretch is zeroed once, from before index 0 to the end of the sums, and the end of what is ready is told.
    double acc[5000];
    std::uint8_t zeroed[3] = {};
    std::fill(acc, acc + 5000, 1.0);
    FreshSums fresh{acc, zeroed, 5000};
    EXPECT_EQ(fresh.prepare(-5, 3000), 4096);
    EXPECT_EQ(acc[4095], 0.0);
    EXPECT_EQ(acc[4096], 1.0);
    acc[100] = 7;
    EXPECT_EQ(fresh.prepare(4000, 4100), 5000);
    EXPECT_EQ(acc[100], 7.0);
    EXPECT_EQ(acc[4999], 0.0);
    EXPECT_EQ(fresh.prepare(-9, -1), -1);
}

TEST_F(Render, LinesOfARenderAndItsDebugLines) {
    load({glide(3, 0, 0.5f, 440, 440, -6, -6, 0)});
    render_thread_count = 2;
    synsumWT(kRenderKeep, nullptr);
    std::string said = printed();
    EXPECT_EQ(said, format("partials: 1, 1.000000 s\nzgen.floatmax = %f\n", static_cast<double>(zgen.floatmax)));
    dbp = 1;
    synsumWT(kRenderKeep, nullptr);
    EXPECT_EQ(printed(), format("partials: 1, 1.000000 s\nThread#: 0\nNumCPU = 2\nThread#: 1\nNumCPU = 2\nJOINED\n"
                                "zgen.floatmax = %f\nSYNTH LIVE:\n", static_cast<double>(zgen.floatmax)));
    // The selected renderer neither prints nor stores its factor.
    dbp = 0;
    zgen.floatmax = 5;
    parray[0][0].selected = parray[0][1].selected = 1;
    synssumWT(kRenderKeep, nullptr);
    EXPECT_EQ(printed(), "");
    EXPECT_EQ(zgen.floatmax, 5);
    EXPECT_FLOAT_EQ(peak_of(rendered()), 0.7f);
    render_thread_count = 0;
}

TEST_F(Render, EmptyAndSilentRendersKeepFactorZero) {
    // No length: nothing rendered.
    load({{bp(0, 440, -6)}});
    synsumWT(kRenderKeep, nullptr);
    EXPECT_EQ(printed(), "partials: 1, 0.000000 s\nzgen.floatmax = 0.000000\n");
    EXPECT_EQ(fbuffersize(), 0);
    EXPECT_EQ(zgen.floatmax, 0);
    // A length but only single-breakpoint partials: silence, factor 0.
    reset_table();
    load({{bp(0, 440, -6)}, {bp(0.5f, 220, -6)}});
    sndlen = 0.5f;
    synsumWT(kRenderKeep, nullptr);
    EXPECT_EQ(printed(), "partials: 2, 0.500000 s\nzgen.floatmax = 0.000000\n");
    auto v = rendered();
    EXPECT_EQ(v.size(), 22050u);
    EXPECT_EQ(peak_of(v), 0.0f);
}

TEST_F(Render, OnePointPartialAddsNothing) {
    load({glide(4, 0, 0.1f, 300, 310, -10, -10, 1.0f)});
    synsumWT(kRenderKeep, nullptr);
    auto alone = rendered();
    reset_table();
    load({glide(4, 0, 0.1f, 300, 310, -10, -10, 1.0f), {bp(0.1f, 1000, 0)}});
    synsumWT(kRenderKeep, nullptr);
    EXPECT_EQ(rendered(), alone);
}

TEST_F(Render, OnsetRampOnlyFromPhasesBelowPi) {
    const float a = db2amp(-6);
    const float k = static_cast<float>(kTwoPi / 44100.0);
    struct Case {
        float phase;
        bool ramp;
    } cases[] = {{0.0f, true}, {4.0f, false}};
    for (const auto& c : cases) {
        reset_table();
        load({glide(2, 0, 0.1f, 441, 441, -6, -6, c.phase)});
        std::vector<float> buf = fast_render(false, 4410);
        // The first sample sounds one step in: phase + f k, at the first breakpoint's level.
        float x = c.phase + 441.0f * k;
        float y = std::sin(x) * a;
        if (c.ramp) y = y * x / 3.1415927f;
        EXPECT_NEAR(buf[0], y, 1e-6f) << c.phase;
        // From phase 0 the first half period (50 samples at 441 Hz) grows from silence; from 4 rad it is at level.
        float first_half = peak_of(buf, 0, 25), later = peak_of(buf, 100, 200);
        if (c.ramp) {
            EXPECT_LT(std::fabs(buf[1]), 0.01f * a);
            EXPECT_LT(first_half, 0.6f * later);
        } else {
            EXPECT_GT(std::fabs(buf[0]), 0.5f * a);
        }
        EXPECT_NEAR(later, a, 1e-3f);
    }
}

TEST_F(Render, SelectedMiddleRunFadesInAndOut) {
    // Breakpoints every 0.1 s; the three middle ones (0.1, 0.2, 0.3 s) are selected.
    load({glide(5, 0, 0.1f, 441, 441, -6, -6, 4.0f)});
    for (int j : {1, 2, 3}) parray[0][static_cast<std::size_t>(j)].selected = 1;
    synssumWT(kRenderKeep, nullptr);
    auto v = rendered();
    ASSERT_EQ(v.size(), 17640u);
    auto level = [&](float t) { return peak_of(v, static_cast<std::size_t>(t * 44100), static_cast<std::size_t>(t * 44100) + 100); };
    EXPECT_EQ(peak_of(v, 0, 4410), 0.0f);            // before the run
    EXPECT_LT(level(0.1f), 0.02f);                   // fading in from silence
    EXPECT_NEAR(level(0.15f), 0.35f, 0.02f);         // half way
    EXPECT_NEAR(level(0.25f), 0.7f, 0.01f);          // the run's middle segment at full level
    EXPECT_NEAR(level(0.35f), 0.35f, 0.02f);         // fading out
    EXPECT_LT(peak_of(v, 17540), 0.02f);             // to silence at the first unselected breakpoint
    // A run from the first breakpoint starts at its own level.
    parray[0][0].selected = 1;
    synssumWT(kRenderKeep, nullptr);
    EXPECT_GT(peak_of(rendered(), 0, 100), 0.6f);
}

TEST_F(Render, WritesByModeAndTellsOfNoMemory) {
    load({glide(3, 0, 0.05f, 440, 440, -6, -6, 0)});
    std::string name = path("modes");
    synsumWT(kRenderAiffFloat, &name);
    synsumWT(kRenderAiffFloat, &(name = path("modes")));
    auto N = static_cast<std::size_t>(fbuffersize());
    EXPECT_EQ(file_bytes(path("modes.fp")).size(), 2 * 4 * N);
    EXPECT_EQ(file_bytes(path("modes.AIFF")).size(), 54 + 2 * 2 * N);
    name = path("only");
    synsumWT(kRenderAiff, &name);
    EXPECT_EQ(file_bytes(path("only.AIFF")).size(), 54 + 2 * N);
    EXPECT_FALSE(std::filesystem::exists(path("only.fp")));

    // Mode 900 hands the buffer to the player.
    static std::int64_t played = -1;
    play_render = [](std::int64_t frames, float) { played = frames; };
    synsumWT(kRenderPlay, nullptr);
    play_render = nullptr;
    EXPECT_EQ(played, fbuffersize());

    // A render too long for any memory is refused before anything is freed or allocated.
    printed();
    float* before = fBuffer();
    for (float len : {1e9f, 1e30f, INFINITY}) {
        sndlen = len;
        synssumWT(kRenderAiff, &name);
        EXPECT_NE(printed().find("Cannot render"), std::string::npos) << len;
        EXPECT_EQ(fBuffer(), before);
    }
}

TEST_F(Render, BufferThePlayerStillReadsIsKeptAlive) {
    load({glide(3, 0, 0.05f, 440, 440, -6, -6, 0)});
    synsumWT(kRenderKeep, nullptr);
    float* playing = fBuffer();
    fplayer.state = 2;
    fplayer.running = 1;
    synsumWT(kRenderKeep, nullptr);
    ASSERT_EQ(gRender.retired.size(), 1u);
    EXPECT_EQ(gRender.retired[0].data(), playing);
    EXPECT_NE(fBuffer(), playing);
    fplayer.state = 0;
    fplayer.running = 0;
    synsumWT(kRenderKeep, nullptr);
    EXPECT_TRUE(gRender.retired.empty());
}

TEST_F(Render, DebugRendererWritesAndEndsRunsWithoutAStep) {
    // All partials, mode 881: the float file (not normalised) and the AIFF file scaled to 32764.
    load({glide(6, 0, 0.1f, 441, 441, -6, -6, 0), glide(4, 0.1f, 0.1f, 882, 900, -10, -20, 0)});
    std::string name = path("debug");
    synth33(sndstart, kRenderAiffFloat, &name, parray, npoints, 0, partials, 0);
    std::string said = printed();
    EXPECT_EQ(said.find("//Additive oscillator-bank synthesizer:" + path("debug") + "\n\nAudio length: 0.500000\n"
                       "//Allocating 88200 bytes buffer RAM\n"), 0u) << said;
    EXPECT_NE(said.find("\a\n//\tf_DONE!\n"), std::string::npos);
    EXPECT_NE(said.find("//Deallocating buffers...\a\n//\ts_DONE!\n"), std::string::npos);
    EXPECT_EQ(fBuffer(), nullptr);
    EXPECT_EQ(file_bytes(path("debug.fp")).size(), 4u * 22050u);
    SndRead r = read_with_libsndfile(path("debug.AIFF"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.info.frames, 22050);
    short top = 0;
    for (short s : r.samples) top = std::max<short>(top, static_cast<short>(std::abs(s)));
    EXPECT_GE(top, 32763);

    // Selected runs: a middle run of four breakpoints fades in over its first segment and out to silence over
    // its last, so its final samples approach 0 instead of stepping from full level.
    for (int j : {1, 2, 3, 4}) parray[0][static_cast<std::size_t>(j)].selected = 1;
    parray[1][3].selected = 1;  // a run of the partial's last breakpoint alone: no sound
    name = path("runs");
    synth33(sndstart, kRenderFloat, &name, parray, npoints, 0, partials, 1);
    said = printed();
    EXPECT_NE(said.find("Number of candidates: 2\nAudio length: 0.400000\n"), std::string::npos) << said;
    EXPECT_NE(said.find("x1= 0\ty1= 1\tx1= 0\ty1= 4\n*\n@3: candidate[0] = [0]:1 -> 4\ncandidate #: 1 of 2\n"),
              std::string::npos) << said;
    auto fp = file_bytes(path("runs.fp"));
    ASSERT_EQ(fp.size(), 4u * 17640u);
    std::vector<float> v(17640);
    std::memcpy(v.data(), fp.data(), fp.size());
    float full = peak_of(v, 8820, 13230);
    EXPECT_NEAR(full, db2amp(-6), 1e-3f);
    EXPECT_LT(peak_of(v, 0, 4410), 1e-9f);
    EXPECT_LT(peak_of(v, 4410, 4440), 0.01f * full);  // fading in
    EXPECT_LT(peak_of(v, 17610), 0.01f * full);       // faded out at the run's last breakpoint
    EXPECT_FALSE(std::filesystem::exists(path("runs.AIFF")));
}

TEST_F(Render, DebugRendererLeavesAnOlderFloatFileAlone) {
    load({glide(3, 0, 0.05f, 440, 440, -6, -6, 0)});
    write_bytes(path("keep.fp"), {1, 2, 3, 4});
    std::string name = path("keep");
    synth33(sndstart, kRenderAiff, &name, parray, npoints, 0, partials, 0);
    EXPECT_EQ(file_bytes(path("keep.fp")), (std::vector<unsigned char>{1, 2, 3, 4}));
    EXPECT_EQ(read_with_libsndfile(path("keep.AIFF")).info.frames, 4410);
    name = path("temp");
    synth33(sndstart, kRenderAiff, &name, parray, npoints, 0, partials, 0);
    EXPECT_FALSE(std::filesystem::exists(path("temp.fp")));
    EXPECT_NE(printed().find("//Removing floating-point file..."), std::string::npos);
}

TEST_F(Render, A440HzPartialIsA440HzToneForSox) {
    for (double rate : {44100.0, 48000.0}) {
        reset_table();
        R = rate;
        load({glide(2, 0, 1.0f, 440, 440, -6, -6, 0)});
        std::string name = path("a440-") + std::to_string(static_cast<int>(rate));
        synsumWT(kRenderAiff, &name);
        std::string stat = run_tool("sox '" + name + "' -n stat");
        EXPECT_EQ(sox_stat(stat, "Samples read"), rate) << stat;
        EXPECT_NEAR(sox_stat(stat, "Rough   frequency"), 440, 2) << stat;
        EXPECT_NEAR(sox_stat(stat, "Maximum amplitude"), 0.7, 0.001) << stat;
        EXPECT_NEAR(sox_stat(stat, "RMS     amplitude"), 0.7 / std::sqrt(2.0), 0.005) << stat;
        // The same from the samples libsndfile reads: rising zero crossings per second.
        SndRead r = read_with_libsndfile(name);
        ASSERT_TRUE(r.ok);
        int rising = 0;
        for (std::size_t k = 1; k < r.samples.size(); ++k) rising += r.samples[k - 1] < 0 && r.samples[k] >= 0;
        EXPECT_NEAR(rising, 440, 1);
    }
}
