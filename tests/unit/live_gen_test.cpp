// The live oscillator banks, pulled through their output units: envelopes, glides, whole-hertz frequencies,
// silence of inactive candidates, the 2047-partial limit, restarts, the zone generator's gain and its end.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "live/live_sine.h"
#include "live_fixture.h"

namespace {

using LiveGen_ = LiveTest;

TEST_F(LiveGen_, FadesInHoldsAndFadesOutOverOneBlockEach) {
    steady_partials({1000});
    pplay(0.5f, 0);
    ASSERT_EQ(wgen.playing, 1);
    auto rise = pull(wgen.unit);
    EXPECT_EQ(wgen.state, 2);
    auto steady = pull(wgen.unit);
    wgen.state = 3;
    auto fall = pull(wgen.unit);
    EXPECT_EQ(wgen.state, 0);
    auto silent = pull(wgen.unit);
    const float a = 0.2f;  // 0 dB times the live gain
    EXPECT_EQ(rise[0], 0.0f);
    EXPECT_LT(peak(rise, 0, 128), a * 0.26f);
    EXPECT_GT(peak(rise, 384), a * 0.7f);
    EXPECT_NEAR(peak(steady), a, a * 0.01f);
    EXPECT_GT(peak(fall, 0, 128), a * 0.7f);
    EXPECT_LT(peak(fall, 384), a * 0.26f);
    EXPECT_EQ(peak(silent), 0.0f);
    // The fade is the steady block's shape times k / n and 1 - k / n.
    for (std::size_t k = 0; k < 512; k += 37) EXPECT_LE(std::fabs(rise[k]), a * k / 512.0f + 1e-6f);
}

// The largest step between neighbouring entries of the sine table: the bound of the bank's polynomial sine
// against the table, per unit of amplitude.
float table_step() {
    float step = 0;
    for (std::size_t i = 0; i < Sin.size(); ++i) step = std::max(step, std::fabs(Sin[(i + 1) % Sin.size()] - Sin[i]));
    return step;
}

TEST_F(LiveGen_, GlidesFromOneSnapshotToTheNextAcrossTheBlock) {
    steady_partials({1000});
    pplay(0.5f, 0);
    pull(wgen.unit);
    pull(wgen.unit);
    const int p0 = wgen.phases[0];
    pcandidates[0].freq = 2000;
    pcandidates[0].amp = 0.4f;
    auto glide = pull(wgen.unit);
    // Frame k steps by the frequency reached at k, truncated; the amplitude ramps likewise.
    long long p = p0;
    for (std::uint32_t k = 0; k < 512; ++k) {
        const float fstep = (2000.0f - 1000.0f) * (1.0f / 512.0f);
        const float astep = (0.4f - 0.2f) * (1.0f / 512.0f);
        p = (p + static_cast<int>(1000.0f + fstep * static_cast<float>(k))) % 44100;
        const float a = 0.2f + astep * static_cast<float>(k);
        // The bank's sine of the phase, within the table's largest step of the table's.
        ASSERT_NEAR(glide[k], Sin[static_cast<std::size_t>(p)] * a, table_step() * a) << "frame " << k;
    }
    EXPECT_EQ(wgen.prev_freqs[0], 2000.0f);
    EXPECT_EQ(wgen.prev_amps[0], 0.4f);
}

TEST_F(LiveGen_, AFrequencyOf440Point7HzSoundsAs440Hz) {
    steady_partials({440.7f});
    pplay(0.5f, 0);
    std::vector<float> s;
    for (int b = 0; b < 12; ++b) {
        auto blk = pull(wgen.unit);
        s.insert(s.end(), blk.begin(), blk.end());
    }
    // 440 Hz at 44.1 kHz repeats after 2205 frames (22 periods), to within the bank's rounding; 440.7 Hz would
    // be 0.22 radians on.
    for (std::size_t k = 512; k + 2205 < s.size(); ++k) ASSERT_NEAR(s[k], s[k + 2205], 1e-6f) << k;
    int crossings = 0;
    for (std::size_t k = 512; k + 1 < 512 + 2205; ++k) crossings += (s[k] <= 0 && s[k + 1] > 0);
    EXPECT_EQ(crossings, 22);
}

TEST_F(LiveGen_, InactiveCandidatesFallSilentWithinOneBlock) {
    steady_partials({700, 1300});
    pplay(0.5f, 0);
    pull(wgen.unit);
    pull(wgen.unit);
    pcandidates[0].active = 0;
    pcandidates[1].active = 0;
    auto fading = pull(wgen.unit);
    EXPECT_GT(peak(fading, 0, 64), 0.1f);
    EXPECT_LT(peak(fading, 500), 0.01f);
    for (int b = 0; b < 3; ++b) EXPECT_EQ(peak(pull(wgen.unit)), 0.0f);
    EXPECT_EQ(wgen.playing, 1);
}

TEST_F(LiveGen_, PartialIndex2047IsNeverHeard) {
    steady_partials({});
    parray.assign(2048, {Breakpoint{0, 500, 0, 0, 0, 0}, Breakpoint{0.1f, 500, 0, 0, 0, 0}});
    parray[2047] = {Breakpoint{0, 900, 0, 0, 0, 0}, Breakpoint{2, 900, 0, 0, 0, 0}};
    parray[2047][0].selected = parray[2047][1].selected = 1;
    partials = 2048;
    npoints.assign(partials + kSpareEntries, 2);
    allocate_side_arrays();
    publish_play_model();
    pplay(1.0f, 0);
    EXPECT_EQ(numbOfCands, 2047);
    for (int b = 0; b < 3; ++b) EXPECT_EQ(peak(pull(wgen.unit)), 0.0f);
    zgen.mode = 1;
    tqplay(1.0f, 1.5f);
    for (int b = 0; b < 3; ++b) EXPECT_EQ(peak(pull(zgen.unit)), 0.0f);
}

TEST_F(LiveGen_, StartingAPlayingGeneratorKeepsItsEnvelope) {
    steady_partials({1000});
    pplay(0.5f, 0);
    pull(wgen.unit);
    ASSERT_EQ(wgen.state, 2);
    const int phase = wgen.phases[0];
    pplay(0.7f, 0);
    EXPECT_EQ(wgen.state, 2);
    EXPECT_EQ(wgen.phases[0], phase);
    EXPECT_NEAR(peak(pull(wgen.unit)), 0.2f, 0.01f);
}

TEST_F(LiveGen_, ZoneGainIsTheLastRendersFactor) {
    steady_partials({1000, 1500});
    EXPECT_EQ(zgen.floatmax, 1.0f);
    zgen.floatmax = 0.5f;
    pplay(0.25f, 0);
    tqplay(0.25f, 1.5f);
    for (int b = 0; b < 3; ++b) {
        auto cursor = pull(wgen.unit), zone = pull(zgen.unit);
        for (std::size_t k = 0; k < 512; ++k) ASSERT_EQ(zone[k], cursor[k] * 0.5f);
    }
}

TEST_F(LiveGen_, AZoneRunReachingTheEndFadesOutAndClearsPlaying) {
    steady_partials({1000}, 0.1f);  // 4410 frames
    tqplay(0.0f, 0.1f);
    ASSERT_EQ(zgen.playing, 1);
    int blocks = 0;
    bool faded = false;
    while (zgen.playing && blocks < 20) {
        const int before = zgen.state;
        auto b = pull(zgen.unit);
        if (before == 3) {
            faded = true;
            EXPECT_LT(peak(b, 480), 0.02f);
        }
        ++blocks;
    }
    EXPECT_TRUE(faded);
    EXPECT_EQ(zgen.playing, 0);
    EXPECT_EQ(zgen.state, 0);
    EXPECT_EQ(blocks, 9);  // the time passes 0.1 s less one block (0.0884 s) after 8 blocks; the 9th fades out
    EXPECT_TRUE(unit_running(*zgen.unit));
    EXPECT_EQ(peak(pull(zgen.unit)), 0.0f);
}

TEST_F(LiveGen_, LongCallbacksRenderInChunksAndShortOnesReportTheirSize) {
    steady_partials({1000});
    pplay(0.5f, 0);
    auto big = pull(wgen.unit, 5000);
    ASSERT_EQ(big.size(), 5000u);
    EXPECT_GT(peak(big, 4000), 0.19f);
    EXPECT_EQ(printed(), "INNF = 5000\n");
    pull(wgen.unit, 5000);
    EXPECT_EQ(printed(), "");
}

// Still oscillators (steady frequency and amplitude) one at a time against the true sine of their phases, for
// steps near zero, a quarter, half and a whole period, at three table sizes and every vector width: the bank's
// recurrence must not drift where its step is small or near half a period. The other candidates (near-silent,
// at random steps) put the one measured in ever other lanes and runs.
TEST(LiveBank, StillOscillatorsStayNearTheTrueSine) {
    std::mt19937 rng(5);
    for (RenderVectors v : {RenderVectors::plain, RenderVectors::avx2, RenderVectors::avx512}) {
        limit_live_vectors(v);
        for (int len : {22050, 44100, 192000}) {
            makeSin(len);
            const int q = len / 4, h = len / 2;
            const int steps[] = {0, 1, 2, 7, 440, q - 1, q, q + 1, h - 1, h, h + 1, 3 * q, len - 2, len - 1};
            std::uniform_int_distribution<int> any_step(0, len - 1), any_phase(0, len - 1);
            for (std::size_t which = 0; which < std::size(steps); ++which) {
                static LiveGen g;
                g.state = 2;
                std::vector<Candidate> cands(150);
                const std::size_t loud = (which * 37) % cands.size();
                for (std::size_t i = 0; i < cands.size(); ++i) {
                    cands[i].active = 1;
                    cands[i].amp = i == loud ? 0.5f : 1e-20f;
                    cands[i].freq = static_cast<float>(i == loud ? steps[which] : any_step(rng)) + 0.5f;
                    g.prev_amps[i] = cands[i].amp;
                    g.prev_freqs[i] = cands[i].freq;
                    g.phases[i] = any_phase(rng);
                }
                long long p = g.phases[loud];
                for (std::uint32_t n : {512u, 333u, 512u}) {
                    std::vector<float> out(n);
                    render_bank(g, cands.data(), 150, out.data(), n, 1.0f);
                    for (std::uint32_t k = 0; k < n; ++k) {
                        p = (p + steps[which]) % len;
                        const double want = 0.5 * std::sin(kTwoPi * static_cast<double>(p) / len);
                        ASSERT_NEAR(out[k], want, 0.5 * 5e-6) << "len " << len << " step " << steps[which] << " frame " << k;
                    }
                    ASSERT_EQ(g.phases[loud], p);
                }
            }
        }
    }
    limit_live_vectors(RenderVectors::avx512);
    makeSin(44100);
}

// Bank blocks for random candidate sets and states, at every vector width: the polynomial bank against the
// frame-major loop over the sine table. The phases are the same; each sample lies within the table's largest step between neighbours
// times the sum of the oscillators' amplitudes (and the gain) of the table loop's.
TEST(LiveBank, StaysWithinTheTablesStepOfThePlainLoop) {
    struct Case {
        const char* name;
        int table;
        float fmin, fmax;
        int glide_every;  // every how many candidates take a new frequency each round (0: none, but all fade)
        std::uint32_t n;
    };
    const Case cases[] = {
        {"steady", 44100, 20, 20000, 0, 512},
        {"glide", 44100, 20, 20000, 1, 512},
        {"still and gliding together", 44100, 20, 20000, 3, 512},
        {"odd block", 48000, 0, 22050, 1, 333},
        {"steps beyond one period", 22050, 0, 30000, 1, 512},
        {"negative frequencies", 44100, -3000, 3000, 1, 256},
    };
    std::mt19937 rng(7);
    for (RenderVectors v : {RenderVectors::plain, RenderVectors::avx2, RenderVectors::avx512}) {
        limit_live_vectors(v);
        for (const Case& c : cases) {
            makeSin(c.table);
            const float step = table_step();
            static LiveGen a, b;
            std::vector<Candidate> cands(300);
            std::uniform_real_distribution<float> f(c.fmin, c.fmax), amp(0, 0.01f);
            for (int round = 0; round < 4; ++round) {
                for (std::size_t i = 0; i < cands.size(); ++i) {
                    cands[i].active = (i % 7) != 3;
                    // In the mixed case the others hold still, amplitude and all, in the same blocks.
                    const bool glides = c.glide_every && i % static_cast<std::size_t>(c.glide_every) == 0;
                    if (round == 0 || glides || c.glide_every == 0) cands[i].amp = (i % 11 == 0) ? 0.0f : amp(rng);
                    if (round == 0 || glides) cands[i].freq = f(rng);
                }
                for (int st : {1, 2, 3, 0}) {
                    a.state = st;
                    b.state = st;
                    double amps = 0;
                    for (int i = 0; i < 300; ++i)
                        amps += std::max(std::fabs(b.prev_amps[static_cast<std::size_t>(i)]), std::fabs(cands[static_cast<std::size_t>(i)].amp));
                    const double bound = 0.7 * step * amps;
                    std::vector<float> fast(c.n), plain(c.n);
                    render_bank(a, cands.data(), 300, fast.data(), c.n, 0.7f);
                    render_bank_naive(b, cands.data(), 300, plain.data(), c.n, 0.7f);
                    for (std::uint32_t k = 0; k < c.n; ++k)
                        ASSERT_LE(std::fabs(static_cast<double>(fast[k]) - plain[k]), bound) << c.name << " frame " << k;
                    for (int i = 0; i < 300; ++i) ASSERT_EQ(a.phases[i] % c.table, b.phases[i] % c.table) << c.name;
                }
            }
        }
    }
    limit_live_vectors(RenderVectors::avx512);
    makeSin(44100);
}

}  // namespace
