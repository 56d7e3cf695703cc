// The exporters' shared parts: printf-exact number text, selection runs, exclusive creation and write errors.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "export_test_support.h"
#include "formats/export_file.h"
#include "formats/lisp_writer.h"
#include "formats/number_text.h"
#include "formats/selection_runs.h"
#include "formats/rtcmix_writer.h"
#include "formats/sdif_writer.h"
#include "formats/spear_writer.h"

namespace {

// Builds the inputs that both floating-point loops below share: 34 chosen values, 120003 swept
// ones and 300000 random ones. The seeds are fixed, so a mismatch comes back on the next run.
std::vector<double> sample_values() {
    // Ties that binary holds exactly must go to the even digit, as printf rounds them: 0.125 at
    // two decimals is 0.12 and 0.375 is 0.38. A value like 0.0005 has no exact binary form and
    // rounds by what is really stored; 9.9995 tests a carry that may lengthen the number.
    std::vector<double> v = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.375, 0.0625, 0.03125, 0.0005, 0.0015,
                             0.9995, 9.9995, 99999.9995, 1e-7, -1e-7, 1e7, 1e15, 1e20, 1e38, FLT_MAX, -FLT_MAX,
                             FLT_MIN, FLT_TRUE_MIN, DBL_MAX, -DBL_MAX, DBL_MIN, 4.9e-324, 123456789.125,
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()};
    // Decimal ties and near-ties as floats hold them (every value is written from a float).
    for (int k = -20000; k <= 20000; ++k) {
        v.push_back(static_cast<float>(k / 2000.0));
        v.push_back(static_cast<float>(k / 200.0 + 0.005));
        // Dividing by 1024 is exact in a double, so these include true ties: k = 64 gives 0.0625,
        // which is 0.062 at three decimals.
        v.push_back(k / 1024.0);
    }
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> mant(-1, 1);
    std::uniform_int_distribution<int> expo(-12, 40);
    for (int i = 0; i < 100000; ++i) {
        double x = mant(rng) * std::pow(10.0, expo(rng));
        v.push_back(static_cast<float>(x));
        v.push_back(x);
    }
    std::uniform_int_distribution<std::uint32_t> bits;
    for (int i = 0; i < 100000; ++i) {
        std::uint32_t b = bits(rng);
        float f;
        // Copying the bits makes a float of whatever pattern comes up, so subnormals, infinities
        // and NaNs appear beside ordinary numbers.
        std::memcpy(&f, &b, sizeof f);
        v.push_back(f);
    }
    return v;
}

}  // namespace

// Every fixed-point conversion the exporters write gives printf's bytes, ties, signs, specials and all.
TEST(NumberText, FixedAndIntegerTextIsPrintfs) {
    const struct {
        int precision, width;
    } formats[] = {{3, 9}, {6, 0}, {3, 8}, {2, 7}, {2, 4}, {2, 5}, {6, 12}};
    const std::vector<double> values = sample_values();
    // The extra byte is for the terminator. The longest text here is -DBL_MAX at six decimals: a
    // sign, 309 digits, the point and six decimals, 317 characters.
    char mine[kNumberRoom + 1], theirs[kNumberRoom + 1];
    int mismatches = 0;
    for (const auto& f : formats) {
        for (double v : values) {
            char* end = put_fixed(mine, v, f.precision, f.width);
            *end = 0;
            std::snprintf(theirs, sizeof theirs, "%*.*f", f.width, f.precision, v);
            // The counter rises just when the texts differ, so each mismatch counts, but no more
            // than nine are printed across the three loops.
            if (std::strcmp(mine, theirs) != 0 && ++mismatches < 10)
                ADD_FAILURE() << "%" << f.width << "." << f.precision << "f of " << v << ": " << mine << " vs "
                              << theirs;
        }
    }
    // The float path, over the same values held as floats.
    const struct {
        int precision, width;
    } float_formats[] = {{3, 9}, {6, 0}, {2, 7}, {0, 0}, {1, 3}};
    for (const auto& f : float_formats) {
        for (double d : values) {
            float v = static_cast<float>(d);
            char* end = put_fixed_float(mine, v, f.precision, f.width);
            *end = 0;
            // A float widens to double exactly, so printf's text of it is a fair reference. {0, 0}
            // also checks that no point is written: 2.5 becomes 2.
            std::snprintf(theirs, sizeof theirs, "%*.*f", f.width, f.precision, static_cast<double>(v));
            if (std::strcmp(mine, theirs) != 0 && ++mismatches < 10)
                ADD_FAILURE() << "float %" << f.width << "." << f.precision << "f of " << v << ": " << mine
                              << " vs " << theirs;
        }
    }
    std::mt19937 rng(8);
    std::uniform_int_distribution<int> ints(INT_MIN, INT_MAX);
    std::vector<int> is = {0, -1, 1, 9, 10, -10, INT_MIN, INT_MAX};
    // Shifting by 0 to 30 bits spreads the numbers over the digit counts; unshifted, nearly all
    // would have nine or ten digits.
    for (int i = 0; i < 100000; ++i) is.push_back(ints(rng) >> (i % 31));
    for (int v : is) {
        *put_int(mine, v) = 0;
        std::snprintf(theirs, sizeof theirs, "%d", v);
        if (std::strcmp(mine, theirs) != 0 && ++mismatches < 10) ADD_FAILURE() << mine << " vs " << theirs;
    }
    EXPECT_EQ(mismatches, 0);
}

using SelectionRuns = ConsoleTest;

// A run needs three or more flagged neighbours, or two if the second is the partial's last
// breakpoint: in {1, 1, 0, 1, 1} the first pair is dropped and 3 to 4 is kept. Both ends are
// inclusive.
TEST_F(SelectionRuns, RunsOfThreeOrTwoAtTheEnd) {
    const struct {
        std::vector<int> flags;
        std::vector<SelectionRun> runs;  // partial index 0
    } cases[] = {
        {{1, 1, 1, 0, 0}, {{0, 0, 0, 2}}},
        {{0, 1, 1}, {{0, 1, 0, 2}}},
        {{1, 1, 0, 1, 1}, {{0, 3, 0, 4}}},
        {{1, 1, 1, 0, 1, 1, 1}, {{0, 0, 0, 2}, {0, 4, 0, 6}}},
        {{0, 1, 1, 0}, {}},
        {{1, 0, 1}, {}},
        {{0, 0, 0, 1}, {}},
        {{1, 1, 1, 1}, {{0, 0, 0, 3}}},
        {{2, 1, 1}, {{0, 1, 0, 2}}},  // a flag other than 1 is not a selection
    };
    for (const auto& c : cases) {
        std::vector<Pt> pts;
        for (std::size_t j = 0; j < c.flags.size(); ++j) pts.push_back({0.1f * j, 100, -10});
        // Partial 0 stays unselected so that the runs sit at index 1; at index 0 the two values
        // aux can take would look the same.
        make_table({{{0, 50, -10}}, pts});  // the flagged partial is partial 1
        for (std::size_t j = 0; j < c.flags.size(); ++j) parray[1][j].selected = static_cast<std::uint16_t>(c.flags[j]);
        std::vector<SelectionRun> got = find_selection_runs();
        // This must be a hard assertion, as the loop below indexes c.runs by the number of runs
        // found.
        ASSERT_EQ(got.size(), c.runs.size()) << ::testing::PrintToString(c.flags);
        for (std::size_t k = 0; k < got.size(); ++k) {
            const SelectionRun& want = c.runs[k];
            int len = want.last - want.first + 1;
            EXPECT_EQ(got[k].partial, 1);
            EXPECT_EQ(got[k].first, want.first);
            EXPECT_EQ(got[k].last, want.last);
            EXPECT_EQ(got[k].aux, len >= 3 ? 1 : 0);  // the partial index for three or more, else 0
        }
    }
}

using ExportFiles = ExportTest;

TEST_F(ExportFiles, CreatesOnlyWhatDoesNotExist) {
    const std::string existing = path("kept.txt"), dangling = path("link"), missing = path("no/such/dir.txt");
    spit(existing, "keep me");
    // The link points at a file that does not exist, so an open that followed it would create the
    // target.
    ASSERT_EQ(symlink(path("target").c_str(), dangling.c_str()), 0);
    const struct {
        const std::string& name;
        ExportStyle style;
        std::string said;
    } cases[] = {
        {existing, ExportStyle::Text, "File " + existing + " exists\n"},
        {existing, ExportStyle::Lisp, "Error: File \"" + existing + "\" already exists\n"},
        {dangling, ExportStyle::Text, "File " + dangling + " exists\n"},
        {missing, ExportStyle::Text, "Cannot create file " + missing + "\n"},
        {missing, ExportStyle::Lisp, "Error: Can't create file \"" + missing + "\"\n"},
    };
    for (const auto& c : cases) {
        ExportFile f;
        EXPECT_FALSE(f.create(c.name, c.style));
        EXPECT_EQ(printed(), c.said);
    }
    EXPECT_EQ(slurp(existing), "keep me");
    EXPECT_FALSE(exists(path("target")));  // the link was not followed

    ExportFile f;
    ASSERT_TRUE(f.create(path("new.txt"), ExportStyle::Text));
    f.put("abc");
    f.discard();  // a cancelled export leaves nothing
    EXPECT_FALSE(exists(path("new.txt")));
}

// A write that fails (here the file-size limit, as a full disk would) is reported and the partial file removed.
TEST_F(ExportFiles, WriteErrorRemovesThePartialFile) {
    std::vector<Pt> long_partial;
    for (int j = 0; j < 2000; ++j) long_partial.push_back({0.01f * j, 440, -20});
    make_table({long_partial});
    maxamp = -20;
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // Just the soft limit drops; the hard one stays, so the old value can be put back without
    // privileges.
    small.rlim_cur = 4096;
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with EFBIG, whose text
    // is the "File too large" expected below, so this must come before the limit is lowered.
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    const std::string text_name = path("big.txt"), pt_name = path("big");
    type(text_name + "\n");
    spear(0, 20, maxamp);
    std::string text_said = printed();
    type(pt_name + "\n");
    std::string fname;
    audiosculpt3d(fname);
    std::string lisp_said = printed();

    // Both settings belong to the whole process and would reach later tests. The limit goes back
    // first, so that no write meets it with the old handler in place.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, old_handler);
    EXPECT_NE(text_said.find("Cannot write file " + text_name + " (File too large); file removed\n"),
              std::string::npos) << text_said;
    EXPECT_EQ(text_said.find("done"), std::string::npos);
    EXPECT_FALSE(exists(text_name));
    EXPECT_NE(lisp_said.find("Error: Can't write file \"" + pt_name + ".pt\" (File too large); file removed\n"),
              std::string::npos) << lisp_said;
    EXPECT_EQ(lisp_said.find("done"), std::string::npos);
    EXPECT_FALSE(exists(pt_name + ".pt"));
}

// Every export refuses a name that exists, with its own line, and leaves that file as it was.
TEST_F(ExportFiles, EveryExportRefusesAnExistingFile) {
    make_table({{{0, 100, -10}, {0.5f, 200, -10}, {1, 300, -10}}});
    // Three flagged breakpoints make a run, so the exports of selections have something to write.
    for (auto& b : parray[0]) b.selected = 1;
    const std::string taken = path("taken"), taken_pt = path("taken.pt");
    spit(taken, "precious");
    spit(taken_pt, "precious");
    const struct {
        const char* what;
        void (*run)();
        std::string said;
    } cases[] = {
        {"audiosculpt3d", [] { std::string n; audiosculpt3d(n); }, "Error: File \"" + taken_pt + "\" already exists\n"},
        {"audiosculpt3ds", [] { audiosculpt3ds(); }, "Error: File \"" + taken_pt + "\" already exists\n"},
        {"spear", [] { spear(0, 1, -10); }, "File " + taken + " exists\n"},
        {"spears", [] { spears(0, 1, -10); }, "File " + taken + " exists\n"},
        {"sdif", [] { sdif(0, 1, -10, 0, 44100); }, "File " + taken + " exists\n"},
        {"wavetable", [] { wavetable(0, 1, -10); }, "File " + taken + " exists\n"},
        {"wavetables", [] { wavetables(0, 1, -10); }, "File " + taken + " exists\n"},
    };
    for (const auto& c : cases) {
        type(taken + "\n0.1\n");
        c.run();
        std::string said = printed();
        // An export may print prompts before its refusal, so just the end of the text is compared.
        // The size test comes first because the unsigned subtraction would wrap on a shorter text
        // and compare would throw.
        EXPECT_TRUE(said.size() >= c.said.size() && said.compare(said.size() - c.said.size(), c.said.size(), c.said) == 0)
            << c.what << ": " << said;
        // Both files are checked for each export, which also catches one that writes to the other
        // name.
        EXPECT_EQ(slurp(taken), "precious") << c.what;
        EXPECT_EQ(slurp(taken_pt), "precious") << c.what;
    }
}
