// Start-up pieces that need no window: options, the processor brand, the shell choice, the banner.
#include <unistd.h>

#include <cstdio>

#include "core/file_list.h"
#include "core/startup.h"
#include "core/sysinfo.h"
#include "test_support.h"

using Startup = ConsoleTest;

// Runs the command-line step on the given arguments; returns the exit status it asked for, or -1000.
static int command_line(std::vector<std::string> args) {
    // The pointers lead into the strings of args, which is taken by value, so they stay valid and
    // writable until this function returns. No null pointer closes the array, so the argument
    // count is what bounds it.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    try {
        read_command_line(static_cast<int>(argv.size()), argv.data());
    } catch (const ExitRequest& e) {
        // The step asks for an exit by throwing, which lets a test read the status and carry on in
        // the same process.
        return e.status;
    }
    return -1000;
}

// The loop does not reset anything between cases, so the second one, which expects flat and clo at
// 0 after "-fv" set them, also shows that each run starts from cleared options. In "x-wdz" the
// dash is not in front and x and z set none of the flags checked here.
TEST_F(Startup, OptionLetters) {
    struct Case {
        const char* opts;
        int flat, clo, bps, logpos, verbose, dwbg, dbp, ashade;
    } cases[] = {{"-fv", 1, 1, 0, 0, 1, 0, 0, 0}, {"-lb", 0, 0, 1, 1, 0, 0, 0, 0}, {"x-wdz", 0, 0, 0, 0, 0, 1, 1, 0},
                 {"-fa", 1, 1, 0, 0, 0, 0, 0, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(command_line({"lumentrove", "a.pt", c.opts, "ignored"}), -1000);
        EXPECT_EQ(afname, "a.pt");
        EXPECT_EQ(flat, c.flat) << c.opts;
        EXPECT_EQ(clo, c.clo) << c.opts;
        EXPECT_EQ(bps, c.bps) << c.opts;
        EXPECT_EQ(logpos, c.logpos) << c.opts;
        EXPECT_EQ(verbose, c.verbose) << c.opts;
        EXPECT_EQ(dwbg, c.dwbg) << c.opts;
        EXPECT_EQ(dbp, c.dbp) << c.opts;
        EXPECT_EQ(ashade, c.ashade) << c.opts;
    }
    // Searched for rather than compared whole, because the listing goes on with the remaining
    // arguments.
    EXPECT_NE(printed().find("argc = 4\nargv[0]: lumentrove\nargv[1]: a.pt\n"), std::string::npos);
}

// The files named before the option word form the list; the option word's letters apply to all of them, and a
// word after it is ignored. A word that names nothing and has no dash is no file and no option: the usage.
TEST_F(Startup, SeveralFilesFormTheList) {
    // Names after the first count as files when they exist on disk, so these must be real test
    // files.
    const std::string d = TEST_DATA_DIR;
    const std::string a = d + "/bell.pt", b = d + "/bell.txt", c = d + "/test2.sdif.txt";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> list;
        int flat, bps;
    } cases[] = {
        {{a, b, c, "-fb"}, -1000, {a, b, c}, 1, 1},
        {{a, b}, -1000, {a, b}, 0, 0},
        {{a, "-b", c}, -1000, {a}, 0, 1},
        {{"missing.pt", b, "-f"}, -1000, {"missing.pt", b}, 1, 0},  // the first is the file to open, as ever
        {{a, b, "nothing-here.pt"}, -1000, {a, b}, 0, 0},            // a dash and no such file: an option word
        {{a, b, "fb"}, 0, {a, b}, 0, 0},
    };
    for (const auto& k : cases) {
        std::vector<std::string> args{"lumentrove"};
        args.insert(args.end(), k.args.begin(), k.args.end());
        EXPECT_EQ(command_line(args), k.status) << k.args.back();
        // After an exit request the status is the whole result; the table state is compared for
        // runs that returned normally.
        if (k.status != -1000) continue;
        EXPECT_EQ(file_list.names, k.list) << k.args.back();
        EXPECT_EQ(file_list.current, 0u);
        EXPECT_EQ(afname, k.list.front());
        EXPECT_EQ(flat, k.flat) << k.args.back();
        EXPECT_EQ(bps, k.bps) << k.args.back();
    }
}

// The option is matched in capitals too, and the exact text shows that the argument listing is not
// printed before the exit.
TEST_F(Startup, VersionAloneEndsWithStatus0) {
    EXPECT_EQ(command_line({"lumentrove", "--VERSION", "-f"}), 0);
    EXPECT_EQ(printed(), "Lumentrove 0.89b5\n");
}

TEST_F(Startup, LongNamesAreCut) {
    EXPECT_EQ(command_line({"lumentrove", std::string(300, 'a')}), -1000);
    EXPECT_EQ(afname.size(), 255u);
}

// The limit of 28 leaves room for 27 characters: 28 become 27, while 27 pass unchanged.
TEST_F(Startup, BrandIsCutAt28Characters) {
    EXPECT_EQ(cut_brand(std::string(40, 'x')), std::string(27, 'x'));
    EXPECT_EQ(cut_brand(std::string(28, 'x')), std::string(27, 'x'));
    EXPECT_EQ(cut_brand(std::string(27, 'x')), std::string(27, 'x'));
}

// The real counts depend on the machine, so just their lower bounds and their relation are
// checked.
TEST(Sysinfo, CountsArePositive) {
    CpuInfo info;
    getCPUinfo(info);
    EXPECT_GE(info.logical, 1);
    EXPECT_GE(info.physical, 1);
    EXPECT_LE(info.physical, info.logical);
    EXPECT_GE(getCPUnum(), 1);
}

TEST_F(Startup, ShellChoice) {
    struct Case {
        const char* answer;
        int chosen;
        const char* path;
    } cases[] = {{"tcsh", 1, "/bin/tcsh"}, {"csh", 1, "/bin/csh"}, {"ksh", 1, "/bin/ksh"}, {"bash", 1, "/bin/bash"},
                 {"zsh", 1, "/bin/zsh"},   {"no", 0, "no"},         {"sh", 1, "/bin/sh"},   {"fish", 1, "/bin/sh"}};
    for (const auto& c : cases) {
        // setshell rewrites its argument into the path, so it needs a string of its own. A refusal
        // leaves "no" as it was, and an unlisted name such as "fish" falls back to /bin/sh.
        std::string answer = c.answer;
        EXPECT_EQ(setshell(answer), c.chosen) << c.answer;
        EXPECT_EQ(answer, c.path) << c.answer;
    }
    // Read once after the eight answers, so it also shows that the accepted ones print nothing.
    EXPECT_EQ(printed(), "Shell operation cancelled...\n");
}

TEST_F(Startup, ShellRunsThePathItselfNeverACommandLine) {
    const std::string marker = ::testing::TempDir() + "lumentrove_shell_marker";
    // A marker left by an earlier run would make the check below fail, so it goes first.
    std::remove(marker.c_str());
    // Taken as one path, this string names no program. A command interpreter would run /bin/true
    // and then touch, which would create the marker.
    shell("/bin/true; touch " + marker);
    EXPECT_EQ(printed(), "/bin/true; touch " + marker + "\nCannot run /bin/true; touch " + marker +
                             "\nShell operation terminated...\n");
    EXPECT_NE(access(marker.c_str(), F_OK), 0);
    shell("/bin/true");
    EXPECT_EQ(printed(), "/bin/true\nShell operation terminated...\n");
}

TEST_F(Startup, BannerLayout) {
    CpuInfo info{"Test CPU 9000", 4, 8};
    mtitle(info, "0.89b5");
    std::string text = printed();
    // rfind with position 0 tests for a prefix; what follows "running on" depends on the system
    // and is left open.
    EXPECT_EQ(text.rfind("\n" + std::string(45, '_') + "\n\x1b[31m==================LUMENTROVE=================\n\x1b[0m"
                        "   version: 0.89b5 running on ", 0), 0u);
    EXPECT_NE(text.find("\n   Test CPU 9000 CPU, \x1b[31m8\x1b[0m cores\n\n"), std::string::npos);
}
