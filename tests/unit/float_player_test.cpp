// The float-buffer player through the pull backend: its states, pause and resume, the end of the buffer,
// looping, and playing without a render.
#include <gtest/gtest.h>

#include "live_fixture.h"

namespace {

using FloatPlayer_ = LiveTest;

TEST_F(FloatPlayer_, PlayingWithoutARenderPrintsNullBuffer) {
    fbplay1(0, 0);
    EXPECT_EQ(printed(), "FBP1: 0\t frames\nNULL Buffer!\n");
    EXPECT_EQ(fplayer.running, 0);
    fbresume1();
    EXPECT_NE(printed().find("NULL Buffer!"), std::string::npos);
    EXPECT_TRUE(pull(fplayer.unit).empty());
}

// 2560 frames are five blocks of 512: one fades in, three play at the level 0.5 and the last fades
// out. The state read after the fourth block is 7 because one block remains.
TEST_F(FloatPlayer_, FadesInPlaysAndFadesOutAtTheEnd) {
    render_buffer(2560);
    fbplay1(2560, 0);
    EXPECT_EQ(printed(), "FBP1: 2560\t frames\nzgen.state = 0\n_____________________________________________\n");
    EXPECT_EQ(fplayer.running, 1);
    EXPECT_EQ(idle_task, kIdlePlayer);
    std::vector<int> states;
    std::vector<std::vector<float>> blocks;
    for (int b = 0; b < 5; ++b) {
        blocks.push_back(pull(fplayer.unit));
        states.push_back(fplayer.state);
    }
    EXPECT_EQ(states, (std::vector<int>{2, 2, 2, 7, 0}));
    // Halfway through the fade in, 0.5 * 256 / 512.
    EXPECT_EQ(blocks[0][256], 0.25f);
    EXPECT_EQ(blocks[1][0], 0.5f);
    EXPECT_EQ(blocks[4][0], 0.5f);
    EXPECT_EQ(blocks[4][256], 0.25f);
    EXPECT_EQ(blocks[4][511], 0.0f);  // the last frame of the buffer is not played
    EXPECT_FLOAT_EQ(fplayer.level, 0.5f);
    EXPECT_EQ(fplayer.running, 0);
    EXPECT_EQ(printed(), "fpAU:Stopped!\n");
    EXPECT_TRUE(pull(fplayer.unit).empty());  // the callback stopped its own unit
    EXPECT_EQ(fplayer.position, 0.0);       // ... and rewound
    EXPECT_EQ(idle_task, kIdleNone);
    EXPECT_EQ(fplayer.callbacks, 5);
}

TEST_F(FloatPlayer_, PauseFadesOutStopsAndResumesWhereTheFadeEnded) {
    render_buffer(8192);
    // A ramp lets a sample's value tell its frame: 0.125 is frame 1024.
    for (std::size_t i = 0; i < 8192; ++i) gRender.samples[i] = static_cast<float>(i) / 8192;
    fbplay1(8192, 0);
    pull(fplayer.unit);
    pull(fplayer.unit);
    fbstop1();
    EXPECT_EQ(fplayer.state, 3);
    auto fade = pull(fplayer.unit);
    EXPECT_EQ(fade[0], 1024.0f / 8192);
    EXPECT_LT(std::fabs(fade[511]), 0.01f);
    EXPECT_EQ(fplayer.state, 0);
    EXPECT_EQ(fplayer.running, 0);
    printed();
    // The fade ends in state 0, but the unit still gives one silent block and reports its stop
    // during that pull; the pull after it comes back empty.
    auto silent = pull(fplayer.unit);
    EXPECT_EQ(peak(silent), 0.0f);
    EXPECT_EQ(printed(), "fpAU:Stopped!\n");
    EXPECT_TRUE(pull(fplayer.unit).empty());
    EXPECT_EQ(fplayer.position, 1536.0);

    fbresume1();
    EXPECT_EQ(fplayer.state, 1);
    EXPECT_EQ(fplayer.running, 1);
    auto again = pull(fplayer.unit);
    // Frame 1536 + 256 = 1792 holds 0.21875, and the fade in is halfway, so 0.109375 is expected.
    EXPECT_EQ(again[256], (1536.0f + 256) / 8192 * 256 / 512);
    EXPECT_EQ(fplayer.state, 2);
}

// One block has played when the pause fades out the second, which ends at frame 1024 of 1536. With
// 512 frames left the position goes back to 0 instead of staying there, unlike the pause in the
// test above.
TEST_F(FloatPlayer_, APauseWithinOneBlockOfTheEndRewinds) {
    render_buffer(1536);
    fbplay1(1536, 0);
    pull(fplayer.unit);
    ASSERT_EQ(fplayer.state, 2);
    fbstop1();
    pull(fplayer.unit);
    pull(fplayer.unit);
    EXPECT_EQ(fplayer.position, 0.0);
    EXPECT_EQ(totalfFrames, 0);
}

TEST_F(FloatPlayer_, ALoopRestartsFromTheBeginningWithAFadeIn) {
    render_buffer(1536);
    fplayer.loop = 1;
    fbplay1(1536, 0);
    std::vector<int> states;
    std::vector<std::vector<float>> blocks;
    for (int b = 0; b < 7; ++b) {
        blocks.push_back(pull(fplayer.unit));
        states.push_back(fplayer.state);
    }
    // Three blocks make a pass. After the fading block the state is 1 rather than 0, so block 3 is
    // the first of the second pass and the player keeps running.
    EXPECT_EQ(states, (std::vector<int>{2, 7, 1, 2, 7, 1, 2}));
    EXPECT_EQ(blocks[3][0], 0.0f);  // the restart fades in
    EXPECT_EQ(blocks[3][256], 0.25f);
    EXPECT_EQ(blocks[4][0], 0.5f);
    EXPECT_EQ(fplayer.running, 1);
}

}  // namespace
