// The popup menu's dispatch and the commands of the title entry, View, Select and Edit menus, driven with the
// console bound to strings.
#include "core/sysinfo.h"
#include "edit_fixture.h"
#include "input/menu.h"
#include "input/menu_state.h"
#include "input/menu_tree.h"
#include "view/view_state.h"

namespace {

struct Menu : TableTest {
    void SetUp() override {
        TableTest::SetUp();
        reset_view_state();
        reset_menu_state();
        reset_menu_tree();
        load({steady(6, 0, 0.1f, 300), steady(6, 0, 0.1f, 400), steady(6, 1, 0.1f, 500)});
    }
    void pick(int p, int b) {
        foundSubscriptions[2] = foundSubscriptions[0];
        foundSubscriptions[3] = foundSubscriptions[1];
        foundSubscriptions[0] = p;
        foundSubscriptions[1] = b;
        foundSubscriptions[4] = std::min(foundSubscriptions[4] + 1, 2);
        numfound = foundSubscriptions[4];
        found = 1;
    }
};

TEST_F(Menu, ModifierNoticesAndUnknownCodes) {
    struct Case {
        int mods;
        const char* printed;
    } cases[] = {{0, "default\n"}, {1, "SHIFT\ndefault\n"}, {2, "CTRL\ndefault\n"}, {4, "ALT\ndefault\n"},
                 {5, "default\n"}, {3, "default\n"}};
    for (const Case& c : cases) {
        EXPECT_FALSE(run_menu_command(999, c.mods));
        EXPECT_EQ(printed(), c.printed) << c.mods;
    }
}

TEST_F(Menu, TitleEntryPrintsVersionAndProcessorBetweenDashes) {
    gCpuInfo = CpuInfo{"Test CPU", 4, 8};
    run_menu_command(kMenuTitle, 0);
    std::string dashes(45, '-');
    EXPECT_EQ(printed(), dashes + "\nLumentrove 0.89b5 on 4-phys. 8-log.CPU Test CPU\n" + dashes + "\n");
}

TEST_F(Menu, EditCommandsRefuseOutsideSelectionMode) {
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {kMenuSplit, "Edit:  Split\t Invalid Selection Mode for: Split\n"},
        {kMenuJoin, "Edit:  Join\t \t Invalid Selection Mode for: Join\n"},
        {kMenuRemove, "Edit:  Remove\t Invalid Selection Mode for: Remove\n"},
        {kMenuExtend, "\x1b[31mLumentrove> \x1b[0mEdit:  Extend...\t Invalid Selection Mode for: Extend\n"},
        {kMenuMerge, "Edit:  Merge\t Invalid Selection Mode for: Merge\n"},
    };
    for (const Case& c : cases) {
        pick(0, 1);
        pick(0, 2);
        EXPECT_FALSE(run_menu_command(c.code, 0));
        EXPECT_EQ(printed(), c.text) << c.code;
        EXPECT_EQ(partials, 3);
        EXPECT_STREQ(check_table(), "");
    }
}

TEST_F(Menu, PairAndTargetRules) {
    editing();
    pick(0, 1);
    pick(0, 3);  // two apart
    EXPECT_FALSE(run_menu_command(kMenuSplit, 0));
    EXPECT_EQ(printed(), "Edit:  Split\t Unacceptable Selection for: Split\n");
    EXPECT_FALSE(run_menu_command(kMenuRemove, 0));  // two found, nothing selected
    EXPECT_EQ(printed(), "Edit:  Remove\t Unacceptable Selection for: Remove\n");
    pick(0, 2);  // registers now 0:2 and 0:3, adjacent
    EXPECT_TRUE(run_menu_command(kMenuSplit, 0));
    EXPECT_EQ(partials, 4);
    EXPECT_STREQ(check_table(), "");
}

TEST_F(Menu, JoinNeedsTheEarlierEndAndALaterStart) {
    editing();
    pick(0, 5);  // last breakpoint of partial 0, ends at 0.5 s
    pick(2, 0);  // first of partial 2, starts at 1 s
    EXPECT_TRUE(run_menu_command(kMenuJoin, 0));
    EXPECT_EQ(partials, 2);
    printed();
    pick(0, 5);
    pick(0, 0);  // not a join pair
    EXPECT_FALSE(run_menu_command(kMenuJoin, 0));
    EXPECT_EQ(printed(), "Edit:  Join\t \t INVALID SELECTION\n");
}

TEST_F(Menu, ExtendWithTwoPicksClearsTheSelection) {
    editing();
    parray[1][2].selected = 1;
    peval[1].selected = 1;
    selected = 1;
    pick(0, 1);
    pick(1, 2);
    type("\n");
    EXPECT_FALSE(run_menu_command(kMenuExtend, 0));
    EXPECT_NE(printed().find("numfound = 2\nInvalid selection\n"), std::string::npos);
    EXPECT_EQ(parray[1][2].selected, 0);
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(foundSubscriptions[4], 0);
}

TEST_F(Menu, ExtendReadsTheCountAndCancels) {
    editing();
    pick(0, 5);
    type("-c\n");
    EXPECT_FALSE(run_menu_command(kMenuExtend, 0));
    EXPECT_NE(printed().find("Enter additionl points:\n             Command cancelled\n"), std::string::npos);
    EXPECT_EQ(npoints[0], 6);
    type("4\n");
    EXPECT_TRUE(run_menu_command(kMenuExtend, 0));
    EXPECT_EQ(npoints[partials - 1], 10);  // the extended partial moves to the end
}

TEST_F(Menu, MergeNeedsASelection) {
    editing();
    EXPECT_FALSE(run_menu_command(kMenuMerge, 0));
    EXPECT_EQ(printed(), "Edit:  Merge\t Lumentrove> nothing selected\n");
}

TEST_F(Menu, SelectAllNeedsSelectionModeAndSetsSweepSelect) {
    EXPECT_FALSE(run_menu_command(kMenuSelectAll, 0));
    EXPECT_EQ(printed(), "Select: All\t Switch to Editing Mode\n");
    EXPECT_EQ(sweepSelect, 0);
    flat = 1;  // contours: selects nothing, but the sweep flag is set
    EXPECT_TRUE(run_menu_command(kMenuSelectAll, 0));
    EXPECT_EQ(printed(), "Select: All\t Select All\n");
    EXPECT_EQ(sweepSelect, 1);
    EXPECT_EQ(parray[0][0].selected, 0);
}

TEST_F(Menu, FlatTwiceRestoresTheAnglesWithOnePointsEntry) {
    rot[0] = 30;
    rot[1] = -45;
    ASSERT_EQ(view_menu_labels(), (std::vector<std::string>{"Axes", "Flat", "Log Freq"}));
    run_menu_command(kMenuFlat, 0);
    EXPECT_EQ(printed(), "View: Flat\n");
    EXPECT_EQ(view_menu_labels(), (std::vector<std::string>{"Axes", "3-D", "Log Freq", "Breakpoints"}));
    EXPECT_EQ(rot[0], 0);
    EXPECT_EQ(rot[2], 30);
    run_menu_command(kMenuBreakpoints, 0);
    EXPECT_EQ(bps, 1);
    EXPECT_EQ(view_menu_labels().back(), "Contours");
    run_menu_command(kMenuFlat, 0);
    EXPECT_EQ(view_menu_labels(), (std::vector<std::string>{"Axes", "Flat", "Log Freq"}));
    EXPECT_EQ(rot[0], 30);
    EXPECT_EQ(rot[1], -45);
    EXPECT_EQ(rot[2], 0);
}

TEST_F(Menu, StartedFlatKeepsASingleEntryFour) {
    flat = 1;
    clo = 1;
    reset_menu_tree();  // built flat: entry 4 exists
    run_menu_command(kMenuFlat, 0);
    run_menu_command(kMenuFlat, 0);
    EXPECT_EQ(view_menu_labels().size(), 4u);
    EXPECT_EQ(clo, 0);
}

TEST_F(Menu, LogFrequencyRelabels) {
    run_menu_command(kMenuLogFreq, 0);
    EXPECT_EQ(printed(), "1\tView: Log Frequency\n");
    EXPECT_EQ(view_menu_labels()[2], "Lin Freq");
}

}  // namespace
