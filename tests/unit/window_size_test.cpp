// The start-up window size: two thirds of the screen, square, or the size the environment names.
#include "view/window_size.h"
#include "test_support.h"

using WindowSizeTest = ConsoleTest;

// The side comes from the shorter screen dimension, so 1920x1080 and 1080x1920 both give 1080 * 2
// / 3 = 720. A screen reported as 0x0 gives 450 instead of an empty window.
TEST_F(WindowSizeTest, TwoThirdsOfTheScreenSquare) {
    const struct {
        int sw, sh, side;
    } cases[] = {{1920, 1080, 720}, {1024, 768, 512}, {3840, 2160, 1440}, {1080, 1920, 720}, {0, 0, 450}};
    for (const auto& c : cases) {
        WindowSize s = screen_window_size(c.sw, c.sh);
        EXPECT_EQ(s.width, c.side) << c.sw << "x" << c.sh;
        EXPECT_EQ(s.height, c.side) << c.sw << "x" << c.sh;
    }
}

TEST_F(WindowSizeTest, VariableNamesTheSizeOrIsReportedAndIgnored) {
    // The whole text has to match: a trailing space or a missing side refuses it, and a lone
    // number such as 640 sets both sides.
    const struct {
        const char* text;
        int w, h;  // 0: not a size
    } cases[] = {{"450x450", 450, 450}, {"800X600", 800, 600}, {"640", 640, 640}, {"99x450", 0, 0},
                 {"450x", 0, 0},        {"x450", 0, 0},        {"450x450 ", 0, 0}, {"20000", 0, 0},
                 {"-450", 0, 0},        {"", 0, 0}};
    for (const auto& c : cases) {
        auto s = parse_window_size(c.text);
        ASSERT_EQ(s.has_value(), c.w != 0) << c.text;
        if (s) {
            EXPECT_EQ(s->width, c.w) << c.text;
            EXPECT_EQ(s->height, c.h) << c.text;
        }
    }
    // Refused text falls back to the screen rule, 720 here, and leaves a message that printed()
    // collects.
    WindowSize s = start_window_size("big", 1920, 1080);
    EXPECT_EQ(s.width, 720);
    EXPECT_NE(printed().find("LUMENTROVE_WINDOW_SIZE=\"big\" is not WIDTHxHEIGHT"), std::string::npos);
    // A null text takes the same fallback, while a valid one overrides the screen and need not be
    // square.
    EXPECT_EQ(start_window_size(nullptr, 1920, 1080).height, 720);
    EXPECT_EQ(start_window_size("450x300", 1920, 1080).height, 300);
}
