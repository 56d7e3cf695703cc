// Recovery copies without a window: their names and folder, when the timer writes one, that the background
// write holds the table as it was when copied, the copy brought up to date at the end, and its removal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/document_state.h"
#include "edit_fixture.h"
#include "formats/recovery.h"
#include "formats/sdif_binary_reader.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Sets an environment variable for the life of the scope (unset again after).
struct EnvScope {
    std::string name;
    EnvScope(const char* n, const char* value) : name(n) {
        if (value) setenv(n, value, 1);
        else unsetenv(n);
    }
    ~EnvScope() { unsetenv(name.c_str()); }
};

struct Recovery : TableTest {
    std::string dir;
    std::string analysis;  // the opened file
    void SetUp() override {
        TableTest::SetUp();
        char templ[] = "/tmp/lumentrove-recovery-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        analysis = dir + "/bell.pt";
        std::ofstream(analysis) << "()";
        setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
        load({steady(4, 0, 0.1f, 300, -10), steady(3, 0.2f, 0.1f, 450, -20)});
        note_table_saved();
        allow_recovery();
        start_recovery(analysis);
        ASSERT_FALSE(recovery_file().empty());
    }
    void TearDown() override {
        stop_recovery();
        allow_recovery(false);
        unsetenv("XDG_STATE_HOME");
        std::filesystem::remove_all(dir);
        TableTest::TearDown();
    }
    static bool exists(const std::string& path) { return std::filesystem::exists(path); }
    // The table a copy holds, read as the program reads it (its lines dropped); the table in memory is put back.
    std::vector<std::vector<Breakpoint>> read_copy(const std::string& path) {
        const auto now = parray;
        const std::string before = printed();
        EXPECT_EQ(read_sdif_binary_file(path), 0) << path;
        printed();
        con.print(before);
        auto got = parray;
        parray = now;
        partials = static_cast<int>(parray.size());
        return got;
    }
    static void expect_same(const std::vector<std::vector<Breakpoint>>& got,
                            const std::vector<std::vector<Breakpoint>>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t p = 0; p < want.size(); ++p) {
            ASSERT_EQ(got[p].size(), want[p].size()) << p;
            for (std::size_t j = 0; j < want[p].size(); ++j) {
                EXPECT_EQ(got[p][j].time, want[p][j].time) << p << ":" << j;
                EXPECT_EQ(got[p][j].freq, want[p][j].freq) << p << ":" << j;
                EXPECT_NEAR(got[p][j].amp, want[p][j].amp, 1e-4) << p << ":" << j;
            }
        }
    }
};

TEST_F(Recovery, NamesAreSafeAndFollowTheWholePath) {
    struct Case {
        const char* path;
        const char* stem;
    } cases[] = {
        {"/home/u/bell.pt", "bell.pt-"},
        {"/home/u/other/bell.pt", "bell.pt-"},
        {"/home/u/we ird\nname\x01\xc3\xa9.txt", "we_ird_name___.txt-"},
        {"/a/../b/x;rm -rf $HOME`.sdif", "x_rm_-rf__HOME_.sdif-"},
        {"/tmp/000000000011111111112222222222333333333344444444445555555555.pt",
         "000000000011111111112222222222333333333344444444-"},
    };
    std::vector<std::string> names;
    for (const Case& c : cases) {
        const std::string name = recovery_file_for("/state/lumentrove", c.path);
        ASSERT_EQ(name.rfind("/state/lumentrove/", 0), 0u) << c.path;
        const std::string file = name.substr(std::strlen("/state/lumentrove/"));
        EXPECT_EQ(file.rfind(c.stem, 0), 0u) << c.path << " -> " << file;
        EXPECT_EQ(file.size(), std::strlen(c.stem) + 16 + 5) << file;
        EXPECT_EQ(file.substr(file.size() - 5), ".sdif");
        for (unsigned char ch : file)
            EXPECT_TRUE(std::isalnum(ch) || ch == '.' || ch == '-' || ch == '_') << c.path << " -> " << file;
        EXPECT_EQ(recovery_file_for("/state/lumentrove", c.path), name) << "the same path, the same copy";
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end()) << "files of one name in two folders";
}

TEST_F(Recovery, TheFolderComesFromTheStateHome) {
    struct Case {
        const char* state;
        const char* home;
        const char* folder;
    } cases[] = {{"/x/state", "/home/u", "/x/state/lumentrove"},
                 {nullptr, "/home/u", "/home/u/.local/state/lumentrove"},
                 {"relative/state", "/home/u", "/home/u/.local/state/lumentrove"},
                 {"", "/home/u", "/home/u/.local/state/lumentrove"},
                 {nullptr, nullptr, ""}};
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    for (const Case& c : cases) {
        EnvScope state("XDG_STATE_HOME", c.state);
        EnvScope h("HOME", c.home);
        EXPECT_EQ(recovery_folder(), c.folder) << (c.state ? c.state : "(unset)");
    }
    setenv("HOME", home.c_str(), 1);
}

// Switched off, or never allowed (a program without a window), no call touches a copy.
TEST_F(Recovery, OffOrNotAllowedMeansNoCopyAndNoCallDoesAnything) {
    struct Case {
        const char* name;
        bool allowed;
        const char* setting;
    } cases[] = {{"LUMENTROVE_RECOVERY=off", true, "off"}, {"not allowed", false, nullptr}};
    for (const Case& c : cases) {
        EnvScope off("LUMENTROVE_RECOVERY", c.setting);
        allow_recovery(c.allowed);
        start_recovery(analysis);
        EXPECT_EQ(recovery_file(), "") << c.name;
        note_table_changed();
        const auto t0 = Clock::now();
        recovery_tick(t0);
        recovery_tick(t0 + 1h);
        wait_for_recovery_write();
        EXPECT_EQ(bring_recovery_up_to_date(), std::nullopt) << c.name;
        remove_recovery();
        EXPECT_FALSE(exists(dir + "/state")) << c.name;
    }
}

// A copy comes a few seconds after the last change, and at most once a minute; it holds the table as the window
// thread copied it, whatever the table does while the copy is written.
TEST_F(Recovery, TheTimerWritesQuietlyAtMostOnceAMinuteFromItsOwnCopy) {
    const std::string copy = recovery_file();
    const auto t0 = Clock::now();
    recovery_tick(t0);
    recovery_tick(t0 + 1h);
    EXPECT_FALSE(exists(copy)) << "no change, no copy";

    note_table_changed();
    const auto first = parray;
    recovery_tick(t0);
    recovery_tick(t0 + 2s);
    wait_for_recovery_write();
    EXPECT_FALSE(exists(copy)) << "only once the changes pause";
    recovery_tick(t0 + 3s);
    parray[0][1].freq = 999;  // a change right after the copy was taken, and the table emptied meanwhile
    auto changed = parray;
    parray.clear();
    partials = 0;
    wait_for_recovery_write();
    parray = changed;
    partials = static_cast<int>(parray.size());
    ASSERT_TRUE(exists(copy));
    expect_same(read_copy(copy), first);

    note_table_changed();
    recovery_tick(t0 + 4s);
    recovery_tick(t0 + 30s);
    wait_for_recovery_write();
    expect_same(read_copy(copy), first);  // quiet, but the last copy is less than a minute old
    recovery_tick(t0 + 63s);
    wait_for_recovery_write();
    expect_same(read_copy(copy), changed);
    EXPECT_EQ(console(), "");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(copy).parent_path()),
                            std::filesystem::directory_iterator()),
              1)
        << "no half-written file beside the copy";
    struct stat st;
    ASSERT_EQ(stat(std::filesystem::path(copy).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the folder is the user's alone";
}

// Changes that never pause are copied once the first of them is a minute old.
TEST_F(Recovery, ChangesThatNeverPauseAreCopiedAfterAMinute) {
    const auto t0 = Clock::now();
    for (int s = 0; s < 60; s += 2) {
        note_table_changed();
        recovery_tick(t0 + std::chrono::seconds(s));
    }
    wait_for_recovery_write();
    EXPECT_FALSE(exists(recovery_file()));
    note_table_changed();
    recovery_tick(t0 + 61s);
    wait_for_recovery_write();
    EXPECT_TRUE(exists(recovery_file()));
}

// At the end (a signal) the copy is brought up to date from the table itself; a save or a quit removes it.
TEST_F(Recovery, TheEndBringsTheCopyUpToDateAndASaveRemovesIt) {
    EXPECT_EQ(bring_recovery_up_to_date(), std::nullopt) << "nothing unsaved";
    EXPECT_FALSE(exists(recovery_file()));
    note_table_changed();
    const auto t0 = Clock::now();
    recovery_tick(t0);
    recovery_tick(t0 + 3s);  // a background copy on its way
    parray[1][0].amp = -33;
    note_table_changed();
    EXPECT_EQ(bring_recovery_up_to_date(), recovery_file());
    expect_same(read_copy(recovery_file()), parray);
    EXPECT_EQ(bring_recovery_up_to_date(), recovery_file()) << "already up to date";
    remove_recovery();
    EXPECT_FALSE(exists(recovery_file()));
    EXPECT_EQ(console(), "");
}

TEST_F(Recovery, AFailedWriteIsSaidOnce) {
    std::ofstream(dir + "/blocked") << "a file where the state folder should be";
    setenv("XDG_STATE_HOME", (dir + "/blocked").c_str(), 1);
    start_recovery(analysis);
    note_table_changed();
    const auto t0 = Clock::now();
    recovery_tick(t0);
    recovery_tick(t0 + 3s);
    wait_for_recovery_write();
    EXPECT_EQ(console(), "Cannot write the recovery copy " + recovery_file() + "\n");
    note_table_changed();
    recovery_tick(t0 + 70s);
    recovery_tick(t0 + 75s);
    wait_for_recovery_write();
    EXPECT_EQ(console(), "");
    EXPECT_EQ(bring_recovery_up_to_date(), std::nullopt);
}

}  // namespace
