// Results that stay finite and bounded whatever is typed or done: commands, keys and drags on a small table,
// generators within memory, exports with a known size, dialogue files that are not regular, long file names.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <new>

#include "live/play_model.h"
#include "live/transport.h"
#include "core/bounds.h"
#include "core/sysinfo.h"
#include "edit_fixture.h"
#include "formats/sdif_writer.h"
#include "input/command_guard.h"
#include "input/key_table.h"
#include "input/keyboard.h"
#include "input/menu.h"
#include "input/menu_state.h"
#include "input/menu_tree.h"
#include "input/motion.h"
#include "input/mouse.h"
#include "view/view_state.h"

namespace {

namespace fs = std::filesystem;

// One user action: a menu command with what its dialogue reads, a key, or a middle-button drag across the
// window with the given modifiers.
struct Action {
    enum Kind { menu, key, drag } kind;
    int code;  // menu code or key character
    int mods;
    const char* text;
};

bool same_points(const std::vector<std::vector<Breakpoint>>& a, const std::vector<std::vector<Breakpoint>>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size()) return false;
        for (std::size_t j = 0; j < a[i].size(); ++j)
            if (a[i][j].time != b[i][j].time || a[i][j].freq != b[i][j].freq || a[i][j].amp != b[i][j].amp)
                return false;
    }
    return true;
}

bool table_in_bounds() {
    for (const auto& pts : parray)
        for (const auto& b : pts)
            if (!within_file_bounds(b.time) || !within_file_bounds(b.freq) || !level_in_bounds(b.amp)) return false;
    return std::isfinite(sndlen) && std::isfinite(sndstart) && std::isfinite(maxfreq) && std::isfinite(maxamp);
}

struct Bounds : TableTest {
    fs::path dir;

    void SetUp() override {
        TableTest::SetUp();
        reset_view_state();
        reset_menu_state();
        reset_menu_tree();
        set_motion(nullptr);
        auto first = steady(6, 0, 0.1f, 300);
        first[1].freq = 600;  // so that the exponent and the compander have deviations to scale
        first[1].amp = -5;
        load({first, steady(6, 0, 0.1f, 400), steady(6, 1, 0.1f, 500)});
        editing();
        run_menu_command(kMenuSelectAll, 0);
        printed();
        char name[] = "/tmp/lumentrove-bounds-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override {
        memory_cap = 0;
        sdif_frame_limit = 1e7;
        set_motion(nullptr);
        std::error_code ec;
        fs::remove_all(dir, ec);
        TableTest::TearDown();
    }

    void run(const Action& a) {
        type(a.text);
        switch (a.kind) {
            case Action::menu: run_menu_command(a.code, a.mods); break;
            case Action::key: dispatch_key(static_cast<unsigned char>(a.code), a.mods, 200, 200); break;
            case Action::drag:
                dispatch_mouse(1, 0, a.mods, 100, 300);
                if (MotionFn f = current_motion()) f(900, 300);
                dispatch_mouse(1, 1, a.mods, 900, 300);
                break;
        }
    }
};

// Each case repeats its action up to `times`; the first run that prints the refusal must leave the table as it
// was before that run, and no run may take a value out of the table's bounds.
TEST_F(Bounds, ResultsPastTheBoundsAreRefusedAndChangeNothing) {
    const std::string range = ": the result leaves the representable range\n";
    struct Case {
        const char* name;
        std::vector<Action> before;
        Action action;
        int times;
        const char* refusal;  // before ": the result leaves the representable range"; empty: not taken, silently
    } cases[] = {
        {"gain", {}, {Action::menu, kMenuGain, 0, "3e38\n"}, 2, "Bad value for gain"},
        {"time shift", {}, {Action::menu, kMenuTime, 0, "3e38\n"}, 2, "Bad value for time shift"},
        {"time stretch", {}, {Action::menu, kMenuScale, 0, "3.4e38 1 1\n"}, 1, "Bad value for scale"},
        {"exponent", {}, {Action::menu, kMenuScale, 0, "1 40 1\n"}, 1, "Bad value for scale"},
        {"compander", {}, {Action::menu, kMenuScale, 0, "1 1 1e30\n"}, 1, "Bad value for scale"},
        {"pitch", {}, {Action::menu, kMenuPitch, 0, "4\n"}, 60, "Bad value for pitch"},
        {"gliding pitch", {}, {Action::menu, kMenuPitch, 0, "v 4\n"}, 60, "Bad value for pitch"},
        {"glide key", {}, {Action::key, ')', 0, ""}, 120, "Bad value for pitch"},
        {"time drags", {{Action::key, 'x', 0, ""}}, {Action::drag, 0, kShiftMod, ""}, 120, ""},
        {"arbitrary after pitch",
         std::vector<Action>(10, Action{Action::menu, kMenuPitch, 0, "4\n"}),
         {Action::menu, kMenuArbitrary, 0, "4\n"}, 1, "Bad value for multiplier"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        for (const Action& a : c.before) run(a);
        printed();
        bool refused = false;
        for (int k = 0; k < c.times && !refused; ++k) {
            auto before = parray;
            run(c.action);
            std::string said = printed();
            refused = *c.refusal && said.find(c.refusal + range) != std::string::npos;
            if (refused) {
                EXPECT_TRUE(same_points(before, parray)) << c.name;
            }
            ASSERT_TRUE(table_in_bounds()) << c.name << " after run " << k;
            ASSERT_STREQ(check_table(), "") << c.name;
        }
        if (*c.refusal) {
            EXPECT_TRUE(refused) << c.name;
        }
    }
}

TEST_F(Bounds, GeneratorsRefuseWhatMemoryCannotHold) {
    memory_cap = std::size_t{16} << 20;
    struct Case {
        const char* name;
        int code;
        const char* text;
        int times;
        const char* refusal;
    } cases[] = {
        {"harmonics", kMenuHarmonics, "511 a 1 c\n", 3,
         "Not enough memory for 783363 new partials; nothing generated\n"},
        {"arbitrary", kMenuArbitrary,
         "1.1 1.2 1.3 1.4 1.5 1.6 1.7 1.8 1.9 2.0 2.1 2.2 2.3 2.4 2.5 2.6 2.7 2.8 2.9 3.0 c\n", 5,
         "Not enough memory for 480000 new partials; nothing generated\n"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        memory_cap = std::size_t{16} << 20;
        bool refused = false;
        for (int k = 0; k < c.times && !refused; ++k) {
            int before = partials;
            type(c.text);
            run_menu_command(c.code, 0);
            const std::string said = printed();
            refused = said.find(c.refusal) != std::string::npos;
            if (refused) {
                EXPECT_EQ(partials, before) << c.name;
            }
        }
        EXPECT_TRUE(refused) << c.name;
        EXPECT_STREQ(check_table(), "") << c.name;
    }
}

TEST_F(Bounds, AnAllocationFailureInACommandIsReported) {
    EXPECT_TRUE(run_guarded([]() -> bool { throw std::bad_alloc(); }));
    EXPECT_EQ(printed(), "Not enough memory for that command; nothing changed\n");
}

TEST_F(Bounds, OnePointPartialsCountForTheEndAndStayInPlaceUnderReversal) {
    reset_table();
    load({{bp(0.5f, 440)}});
    EXPECT_FLOAT_EQ(sndlen, 0.5f);
    run_menu_command(kMenuSelectAll, 0);
    type("*\n");
    run_menu_command(kMenuRetro, 0);
    EXPECT_FLOAT_EQ(parray[0][0].time, 0.5f);
    EXPECT_FLOAT_EQ(sndstart, 0.5f);
    EXPECT_FLOAT_EQ(sndlen, 0.5f);
}

TEST_F(Bounds, TimeShiftsKeepTheStartAndLongSdifExportsAreRefused) {
    type("1e5\n");
    run_menu_command(kMenuTime, 0);
    EXPECT_FLOAT_EQ(sndstart, 1e5f);  // the table's own start, however late
    type("-1e5\n");
    run_menu_command(kMenuTime, 0);
    EXPECT_FLOAT_EQ(sndstart, 0);

    // One partial far away: 1e8 s in steps of 512 / 44100 s.
    set_flags(0, "000000");
    set_flags(1, "000000");
    type("1e8\n");
    run_menu_command(kMenuTime, 0);
    printed();
    const std::string name = (dir / "long.sdif").string();
    type(name + "\n0\n");
    run_menu_command(kMenuSdifAll, 0);
    const std::string said = printed();
    EXPECT_NE(said.find("Lumentrove > a time step of 0.011610 s gives 8613281"), std::string::npos) << said;
    EXPECT_NE(said.find(" frames; at most 10000000 can be exported\n"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(name));
}

TEST_F(Bounds, FileNamesAreReadWholeAndTooLongOnesRefused) {
    // A name of 150 characters is taken whole: the next line is the time step, not the rest of the name.
    const std::string name = (dir / std::string(150 - dir.string().size() - 1, 'n')).string();
    ASSERT_EQ(name.size(), 150u);
    type(name + "\n0.25\n");
    run_menu_command(kMenuSdifAll, 0);
    EXPECT_TRUE(fs::exists(name));
    std::ifstream file(name);
    std::string all((std::istreambuf_iterator<char>(file)), {});
    EXPECT_NE(all.find("\n1TRC\t1\t0\t0.250000\n"), std::string::npos);

    type(dir.string() + "/" + std::string(5000, 'x') + "\n0.25\n");
    run_menu_command(kMenuSdifAll, 0);
    std::string said = printed();
    EXPECT_NE(said.find("A file name may have at most 4095 characters\nCommand cancelled\n"), std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// Runs `command` in a thread; when it has not ended within a second, opens the FIFO's other end so that it can,
// and fails.
template <class F>
void ends_within_a_second(const std::string& fifo, F command, const char* what) {
    auto done = std::async(std::launch::async, command);
    if (done.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
        ADD_FAILURE() << what << " blocked on a FIFO";
        int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        done.wait();
        if (fd >= 0) ::close(fd);
    }
    done.get();
}

TEST_F(Bounds, DialogueFilesThatAreFifosAreRefusedAtOnce) {
    const std::string envelope = (dir / "envelope.sdif").string();
    ASSERT_EQ(::mkfifo(envelope.c_str(), 0600), 0);
    type(envelope + "\n");
    ends_within_a_second(envelope, [] { run_menu_command(kMenuEnvelope, 0); }, "Envelope");
    EXPECT_NE(printed().find("Can't open file \"" + envelope + "\"\n"), std::string::npos);

    const std::string sound = (dir / "sound").string();
    ASSERT_EQ(::mkfifo((sound + ".AIFF").c_str(), 0600), 0);
    type(sound + "\n");
    ends_within_a_second(sound + ".AIFF", [] { run_menu_command(kMenuSynthAll, 0); }, "Synth");
    EXPECT_NE(printed().find("Cannot open sound file \"" + sound + ".AIFF\": not a regular file; nothing written\n"),
              std::string::npos);
}

TEST_F(Bounds, LiveCandidatesAreFiniteAndWithinTheLimit) {
    reset_table();
    // Values no edit can make any more, as a table might still hold them: an interpolation that overflows,
    // and a frequency below 0 Hz, whose magnitude is past the limit.
    load({{bp(0, -3e38f), bp(1, 3e38f)}, {bp(0, -1e9f), bp(1, -1e9f)}});
    numbOfCands = partials;
    publish_play_model();
    fill_candidates(*PlayModelHold(), pcandidates, 0.5f, 22050, false);
    EXPECT_EQ(pcandidates[0].active, 0);
    EXPECT_EQ(pcandidates[1].active, 1);
    EXPECT_FLOAT_EQ(pcandidates[1].freq, 22050);
}

}  // namespace
