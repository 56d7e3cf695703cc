// The play model: what it holds of the table, and that a model a reader holds outlives its replacement until
// the reader lets go, however many publishes come meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "live/play_model.h"
#include "test_support.h"

namespace {

class PlayModelTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        reset_play_model();
    }
    void TearDown() override {
        reset_play_model();
        ConsoleTest::TearDown();
    }
};

TEST_F(PlayModelTest, HoldsTheHeardPartialsTheirFlagsAndTheSoundsSpan) {
    make_table({{{0.5f, 100, -6}, {1, 110, -7}}, {{0.25f, 200, -3}, {2, 210, -4}, {3, 220, -5}}});
    parray[1][1].selected = 1;
    sndstart = 0.25f;
    sndlen = 3;
    publish_play_model();
    const PlayModelHold m;
    EXPECT_EQ(m->partials, 2);
    EXPECT_EQ(m->heard, 2);
    EXPECT_EQ(m->sndstart, 0.25f);
    EXPECT_EQ(m->sndlen, 3.0f);
    ASSERT_EQ(m->partial(1).size(), 3u);
    EXPECT_EQ(m->partial(1)[1].freq, 210);
    EXPECT_EQ(m->partial(1)[1].amp, -4);
    EXPECT_EQ(m->partial(1)[1].selected, 1);
    EXPECT_EQ(m->partial(0)[0].time, 0.5f);
}

TEST_F(PlayModelTest, PartialsBeyondTheLiveBankAreLeftOut) {
    parray.assign(2100, {Breakpoint{0, 100, 0, 0, 0, 0}, Breakpoint{1, 100, 0, 0, 0, 0}});
    partials = 2100;
    publish_play_model();
    const PlayModelHold m;
    EXPECT_EQ(m->partials, 2100);
    EXPECT_EQ(m->heard, kMaxLiveCandidates - 1);
    EXPECT_EQ(m->points.size(), 2u * (kMaxLiveCandidates - 1));
}

TEST_F(PlayModelTest, AHeldModelOutlivesEveryLaterPublishUntilItsReaderLetsGo) {
    make_table({{{0, 100, 0}, {1, 100, 0}}});
    publish_play_model();
    {
        const PlayModelHold old;
        for (int i = 0; i < 3; ++i) {
            parray[0][0].freq = 200.0f + static_cast<float>(i);
            publish_play_model();
        }
        EXPECT_EQ(old->partial(0)[0].freq, 100);  // unchanged, and alive
        EXPECT_EQ(retired_play_models(), 1u);     // the unheld ones went at once
        EXPECT_EQ(PlayModelHold()->partial(0)[0].freq, 202);
    }
    publish_play_model();
    EXPECT_EQ(retired_play_models(), 0u);
}

// A reader on another thread takes and reads models while the window thread keeps publishing: every model it
// sees is whole (TSan and ASan would report a read of one being freed).
TEST_F(PlayModelTest, ReadersOnOtherThreadsSeeWholeModelsWhilePublishesGoOn) {
    make_table({{{0, 100, 0}, {1, 100, 0}}});
    publish_play_model();
    std::atomic<bool> done{false};
    std::atomic<long> reads{0};
    std::atomic<bool> torn{false};
    std::thread reader([&] {
        while (!done) {
            const PlayModelHold m;
            const int n = m->heard;
            for (int i = 0; i < n; ++i)
                if (m->partial(i).size() != 2 || m->partial(i)[1].time != 1.0f) torn = true;
            ++reads;
        }
    });
    for (int round = 0; round < 500 || reads < 50; ++round) {
        if (round % 2) append_partial({Breakpoint{0, 300, 0, 0, 0, 0}, Breakpoint{1, 300, 0, 0, 0, 0}});
        else if (partials > 1) erase_partial(0);
        publish_play_model();
    }
    done = true;
    reader.join();
    EXPECT_FALSE(torn);
    publish_play_model();
    EXPECT_EQ(retired_play_models(), 0u);
}

}  // namespace
