// Opening another analysis while sound plays: the player, the cursor generator and a zone run all stop before
// the file is read, and what plays afterwards is the new analysis alone.
#include "input/menu.h"
#include "live_fixture.h"
#include "view/view_state.h"

namespace {

class OpenWhilePlaying : public LiveTest {
protected:
    void SetUp() override {
        LiveTest::SetUp();
        reset_view_state();
        steady_partials({440, 660});
        render_buffer(44100);
        fbplay1(44100, 0);
        pplay(0.5f, 0);
        tqplay(0.2f, 1.5f);
        for (OutputUnit* u : {fplayer.unit, wgen.unit, zgen.unit}) ASSERT_FALSE(pull(u).empty());
        ASSERT_TRUE(fplayer.running && wgen.playing && zgen.playing);
        printed();
    }
};

TEST_F(OpenWhilePlaying, EverySoundStopsAndTheRenderIsDropped) {
    struct Case {
        const char* name;
        std::string file;
        bool read;
    } cases[] = {
        {"a file read", std::string(TEST_DATA_DIR) + "/bell.txt", true},
        {"a file refused", std::string(TEST_DATA_DIR) + "/no-such-file.pt", false},
    };
    for (const auto& c : cases) {
        if (&c != &cases[0]) {  // each case starts playing afresh
            TearDown();
            SetUp();
        }
        type(c.file + "\n");
        run_menu_command(kMenuOpen, 0);
        const std::string said = printed();
        // The player fades out within a block or two; the generators have stopped already.
        for (int i = 0; i < 4 && fplayer.running; ++i) pull(fplayer.unit);
        EXPECT_EQ(fplayer.running, 0) << c.name;
        EXPECT_EQ(wgen.playing, 0) << c.name;
        EXPECT_EQ(zgen.playing, 0) << c.name;
        EXPECT_NE(said.find("Stop\n"), std::string::npos) << c.name << "\n" << said;
        EXPECT_EQ(partials, c.read ? 82 : 2) << c.name;
        // A new analysis has no render of its own yet; a refused one keeps its render for Space to replay.
        EXPECT_EQ(gRender.data == nullptr, c.read) << c.name;
        // Live playback reads the table now in memory.
        const PlayModelHold model;
        EXPECT_EQ(model->partials, partials) << c.name;
    }
}

}  // namespace
