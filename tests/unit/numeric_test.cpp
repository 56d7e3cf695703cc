// Numeric helpers, interval ratios, staff pitches and the decimal-number test.
#include "core/numeric.h"
#include "core/ratio.h"
#include "test_support.h"

using Ratio = ConsoleTest;

TEST(Numeric, BesselJ0) {
    // The expected value is that of the approximation, not the exact 1: the tolerance of 1e-10 is
    // finer than the difference of 2.8e-9.
    EXPECT_NEAR(bessj0(0), 1.0000000028, 1e-10);
    EXPECT_NEAR(bessj0(2.404825558), 0, 1e-7);
    EXPECT_NEAR(bessj0(10), -0.2459358, 1e-6);
    // J0 is an even function, so the sign of the argument must not matter.
    EXPECT_NEAR(bessj0(-10), -0.2459358, 1e-6);
}

// The rows record what the functions return: 1 gets a yes from all three and 0 from none, and -7
// is odd but not prime.
TEST(Numeric, Classifiers) {
    struct Case {
        int n, even, odd, prime;
    } cases[] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 1, 0, 1}, {3, 0, 1, 1}, {4, 1, 0, 1},
                 {6, 1, 0, 0}, {9, 0, 1, 0}, {13, 0, 1, 1}, {-7, 0, 1, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(is_it_even(c.n), c.even) << c.n;
        EXPECT_EQ(is_it_odd(c.n), c.odd) << c.n;
        EXPECT_EQ(is_it_prime(c.n), c.prime) << c.n;
    }
    // The index runs from 0 to 32, and 2 is absent, as 3 follows 1. An index on either side of the
    // range gives 0 instead of a read outside it.
    EXPECT_EQ(prime(0), 1);
    EXPECT_EQ(prime(1), 3);
    EXPECT_EQ(prime(15), 49);
    EXPECT_EQ(prime(32), 131);
    EXPECT_EQ(prime(33), 0);
    EXPECT_EQ(prime(-1), 0);
}

TEST(Numeric, RandomNumbersStayBelowOne) {
    // The largest 31-bit value rounds up to 2147483648 as a float, so a plain float division by
    // that number would give exactly 1.
    set_random_source([] { return 2147483647; });
    EXPECT_LT(randf(), 1.0f);
    set_random_source([] { return 0; });
    EXPECT_EQ(randf(), 0.0f);
    set_random_source(nullptr);
    for (int i = 0; i < 1000; ++i) {
        float r = randf();
        EXPECT_GE(r, 0.0f);
        EXPECT_LT(r, 1.0f);
    }
}

// A name stands for a number of equal semitones and a minus inverts the ratio: P5 is 2^(7/12) =
// 1.4983 and -etP5 is 1 / 1.4983 = 0.6674. M14 is 23 semitones, so its inverse is 2^(-23/12) =
// 0.2649.
TEST_F(Ratio, IntervalNames) {
    struct Case {
        const char* text;
        float ratio;
    } cases[] = {{"etP5", 1.4983071f}, {"+etP5", 1.4983071f}, {"-etP5", 0.6674199f}, {"et2xO", 4.0f},
                 {"-et15", 0.25f},     {"etm2", 1.0594631f},  {"-etm2", 0.9438743f}, {"etT", 1.4142135f},
                 {"etP8", 2.0f},       {"et8", 2.0f},         {"-etM14", 0.2648658f}};
    for (const auto& c : cases) EXPECT_NEAR(string2ratio(c.text), c.ratio, 1e-6) << c.text;
    EXPECT_EQ(printed(), "");  // names print nothing
}

TEST_F(Ratio, FractionsAndNumbers) {
    struct Case {
        const char* text;
        float ratio;
        const char* output;
    } cases[] = {
        {"3/2", 1.5f, "len = 3\ti = 1\nnum = 3\nlen1 = 1\nden = 2\n"},
        {"3/", 3.0f, "len = 2\ti = 1\n"},
        {"0.5", 0.5f, "len = 3\ti = 3\n"},
        {"1/8", 1.0f, "len = 3\ti = 1\nnum = 1\nlen1 = 1\nden = 8\nBad value for transposition: 0.125000\n\tmust be within +-2 octaves\n"},
        {"5", 1.0f, "len = 1\ti = 1\nBad value for transposition: 5.000000\n\tmust be within +-2 octaves\n"},
        {"up", 1.0f, "len = 2\ti = 2\nBad value for transposition: 0.000000\n\tmust be within +-2 octaves\n"},
        {"0/0", 1.0f, "len = 3\ti = 1\nnum = 0\nlen1 = 1\nden = 0\nBad value for transposition: -nan\n\tmust be within +-2 octaves\n"},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(string2ratio(c.text), c.ratio) << c.text;
        EXPECT_EQ(printed(), c.output) << c.text;
    }
}

TEST(Staff, EqualTemperedLines) {
    float r = 440, lines[10], fs = 0;
    make_et_staff(&r, lines);
    const float expected[10] = {98.00f, 123.47f, 146.83f, 174.61f, 220.0f, 329.63f, 392.00f, 493.88f, 587.33f, 698.46f};
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(lines[i], expected[i], 0.01) << i;
    make_fs(&r, &fs);
    EXPECT_NEAR(fs, 369.99f, 0.01);
}

TEST_F(Ratio, DecimalTest) {
    struct Case {
        const char* text;
        int result;
    } cases[] = {{"12.5", 1}, {"12.5 ", 1}, {"", 1}, {"7", 1}, {" ", 0}, {"1.2.3", 0}, {"-3", 0}, {"1 2", 0}, {"1e5", 0}};
    for (const auto& c : cases) EXPECT_EQ(isDecimal(c.text), c.result) << '"' << c.text << '"';
    EXPECT_EQ(printed(), "");
    // With dwbg set only the accepted text is echoed; the refused single space prints nothing.
    dwbg = 1;
    isDecimal("12.5");
    isDecimal(" ");
    EXPECT_EQ(printed(), "\"12.5\", 1\n");
}
