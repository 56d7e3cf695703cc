// The AIFF writer and header functions, the raw float writer, and the files as sox and libsndfile read them.
#include <sys/stat.h>

#include <cmath>
#include <cstring>

#include "synth/aiff.h"
#include "live/render_buffer.h"
#include "core/table.h"
#include "sound_test_support.h"

namespace {

// Returns all ten bytes as a vector, so one EXPECT_EQ compares the whole number and a failure
// prints every byte.
std::vector<unsigned char> extended(double v) {
    unsigned char b[10];
    ConvertToIeeeExtended(b, v);
    return {b, b + 10};
}

// A render buffer of `seconds` at R holding a ramp, so that every sample is distinct.
std::int64_t fill_render_buffer(float seconds) {
    sndlen = seconds;
    // The product is taken in float on purpose-sized values: 44100 * 0.01f rounds to exactly 441,
    // while the same product in double falls just below 441 and would truncate to 440.
    auto n = static_cast<std::int64_t>(std::trunc(static_cast<float>(R) * seconds));
    std::vector<float> v(static_cast<std::size_t>(n) + 1);
    // k % 200 - 100 runs from -100 to 99, so the wave starts at -0.7, rises to 0.693 and starts
    // again every 200 samples. Sample 150 is 0.7 * 50 / 100 = 0.35, the value the sample checks
    // below rely on.
    for (std::int64_t k = 0; k < n; ++k) v[static_cast<std::size_t>(k)] = 0.7f * static_cast<float>(k % 200 - 100) / 100;
    install_render_buffer(std::move(v), n);
    return n;
}

}  // namespace

// The ten bytes are a sign bit, a 15-bit exponent biased by 16383 and a 64-bit mantissa whose
// leading 1 is stored. 44100 lies between 2^15 and 2^16, so the exponent is 16383 + 15 = 0x400E,
// and the mantissa is 0xAC44 (44100 itself) followed by zeros. For -2 the exponent 0x4000 gains
// the sign bit and becomes 0xC000. 0.1 ends in 0xD0 0x00 because a double supplies just 53
// mantissa bits. NAN is expected to give the same bytes as +INFINITY.
TEST(IeeeExtended, ConvertsRatesZeroAndOutOfRange) {
    struct Case {
        double value;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {44100, {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
        {48000, {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}},
        {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {1, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
        {-2, {0xC0, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0}},
        {0.1, {0x3F, 0xFB, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xD0, 0x00}},
        {INFINITY, {0x7F, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
        {-INFINITY, {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
        {NAN, {0x7F, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(extended(c.value), c.bytes) << c.value;
}

TEST(AiffHeader, NewHeaderDescribesAFileWithoutSound) {
    AiffHeader h = initAiff_h();
    // The form size leaves out the first 8 bytes of the file: 4 for "AIFF", 8 + 18 for the COMM
    // chunk and 8 + 8 for an SSND chunk without samples make 46.
    EXPECT_EQ(h.form_size, 46);
    EXPECT_EQ(h.comm_size, 18);
    EXPECT_EQ(h.channels, 1);
    EXPECT_EQ(h.frames, 0);
    EXPECT_EQ(h.sample_size, 16);
    EXPECT_EQ(h.ssnd_size, 8);
    // The rate field starts out as the character '0', not as zero bytes; the comparison covers the
    // first eight of them.
    EXPECT_EQ(std::memcmp(h.rate, "00000000", 8), 0);
}

using AiffWriter = SoundTest;

TEST_F(AiffWriter, OneSecondHasTheLayoutAtBothRates) {
    struct Case {
        double rate;
        std::vector<unsigned char> rate_bytes;
    } cases[] = {{44100, extended(44100)}, {48000, {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}}};
    for (const auto& c : cases) {
        R = c.rate;
        std::int64_t n = fill_render_buffer(1.0f);
        ASSERT_EQ(n, static_cast<std::int64_t>(c.rate));
        std::string name = path("one") + std::to_string(static_cast<int>(c.rate));
        // The call adds ".AIFF" to the string it is given, so from here on name is the real file
        // name and file_bytes can use it directly.
        ASSERT_EQ(write2soundfile(name, 0, n), 0);
        EXPECT_EQ(name.substr(name.size() - 5), ".AIFF");
        auto b = file_bytes(name);
        // Samples start at byte 54: 12 bytes of FORM header, 26 of COMM and 16 of SSND up to the
        // end of its offset and block size. Each mono frame then takes 2 bytes.
        ASSERT_EQ(b.size(), 54u + 2u * static_cast<std::size_t>(n));
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "FORM");
        EXPECT_EQ(be32(b, 4), 46 + 2 * n);
        EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "AIFFCOMM");
        EXPECT_EQ(be32(b, 16), 18u);
        EXPECT_EQ(be16(b, 20), 1u);
        EXPECT_EQ(be32(b, 22), n);
        EXPECT_EQ(be16(b, 26), 16u);
        EXPECT_EQ(std::vector<unsigned char>(b.begin() + 28, b.begin() + 38), c.rate_bytes);
        EXPECT_EQ(std::string(b.begin() + 38, b.begin() + 42), "SSND");
        EXPECT_EQ(be32(b, 42), 8 + 2 * n);
        EXPECT_EQ(be32(b, 46), 0u);
        EXPECT_EQ(be32(b, 50), 0u);
        // Samples are trunc(x * 32767), high byte first: the loudest of a 0.7 peak is 22936.
        EXPECT_EQ(sample_at(b, 0), -22936);
        // 0.35 * 32767 = 11468.45, which truncates to 11468.
        EXPECT_EQ(sample_at(b, 150), static_cast<std::int16_t>(0.7f * 0.5f * 32767.0f));
    }
    EXPECT_NE(printed().find("//Writing header\t  length =  1.000\trate = 48000.00\n"), std::string::npos);
}

TEST_F(AiffWriter, SecondWriteAppendsWithUpdatedCounts) {
    std::int64_t n = fill_render_buffer(1.0f);
    // Two copies of the bare name are needed: the first write turns its own into "twice.AIFF", and
    // the second must start from "twice" again to reach the same file.
    std::string first = path("twice"), second = first;
    ASSERT_EQ(write2soundfile(first, 0, n), 0);
    auto once = file_bytes(first);
    ASSERT_EQ(write2soundfile(second, 0, n), 0);
    auto b = file_bytes(second);
    // Two renders of 44100 frames make 88200 frames, or 176400 bytes. The form size is then 46 +
    // 176400 and the SSND size 8 + 176400.
    ASSERT_EQ(b.size(), 54u + 176400u);
    EXPECT_EQ(be32(b, 4), 176446u);
    EXPECT_EQ(be32(b, 22), 88200u);
    EXPECT_EQ(be32(b, 42), 176408u);
    EXPECT_TRUE(std::equal(once.begin() + 54, once.end(), b.begin() + 54));
    // The second render follows the first one's 88200 bytes directly, with no header in between.
    EXPECT_TRUE(std::equal(once.begin() + 54, once.end(), b.begin() + 54 + 88200));
    // The length reported for the appending write is that of the new render, 1.000, not the 2
    // seconds the file then holds.
    EXPECT_EQ(printed(),
              "//Opening file\t\t  \"" + first + "\"\n//Writing header\t  length =  1.000\trate = 44100.00\n"
              "//Writing sound data...\n//Deallocating buffers...\n//\ts_DONE!\n"
              "//Opening file\t\t  \"" + first + "\"\n//Writing header\t  length =  1.000\trate = 44100.00\n"
              "//Writing sound data...\n//Deallocating buffers...\n//\ts_DONE!\n");
    // The name buffer grows by the suffix on every write.
    std::string again = first;
    // Since again already ends in ".AIFF", this call goes to "twice.AIFF.AIFF" and not to the file
    // checked above.
    ASSERT_EQ(write2soundfile(again, 0, n), 0);
    EXPECT_EQ(again, first + ".AIFF");
}

TEST_F(AiffWriter, ZeroFramesGiveAValidEmptyFile) {
    sndlen = 0;
    std::string name = path("empty");
    ASSERT_EQ(write2soundfile(name, 0, 0), 0);
    auto b = file_bytes(name);
    ASSERT_EQ(b.size(), 54u);
    EXPECT_EQ(be32(b, 4), 46u);
    EXPECT_EQ(be32(b, 22), 0u);
    EXPECT_EQ(be32(b, 42), 8u);
    SndRead r = read_with_libsndfile(name);
    EXPECT_NE(r.info.format, 0);
    EXPECT_EQ(r.info.frames, 0);
}

TEST_F(AiffWriter, FilesThatAreNotOursAreLeftAsTheyWere) {
    std::int64_t n = fill_render_buffer(0.01f);
    std::string ours = path("ours");
    ASSERT_EQ(write2soundfile(ours, 0, n), 0);
    auto good = file_bytes(ours);
    // Each damaged file is the good one with a few bytes replaced at a header offset: 0 is the
    // FORM tag, 8 the form type, 20 the channel count, 28 the rate and 38 the SSND tag.
    auto with = [&](std::size_t at, const std::vector<unsigned char>& bytes) {
        auto b = good;
        for (std::size_t q = 0; q < bytes.size(); ++q) b.at(at + q) = bytes[q];
        return b;
    };
    auto cut = good;
    // Byte 30 falls inside the rate field, so the header itself is incomplete.
    cut.resize(30);
    auto longer = good;
    longer.push_back(0);
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        const char* why;
    } cases[] = {
        {"wave", with(0, {'R', 'I', 'F', 'F'}), "it is not an AIFF file of the layout this program writes"},
        {"aifc", with(8, {'A', 'I', 'F', 'C'}), "it is not an AIFF file of the layout this program writes"},
        {"chunk", with(38, {'M', 'A', 'R', 'K'}), "it is not an AIFF file of the layout this program writes"},
        {"cut", cut, "it is not an AIFF file of the layout this program writes"},
        {"stereo", with(20, {0, 2}), "it is not a mono 16-bit AIFF file of the layout this program writes"},
        {"longer", longer, "its sample counts do not match its size"},
        {"rate", with(28, extended(48000)), "it holds sound at another sample rate"},
    };
    for (const auto& c : cases) {
        std::string name = path(c.what);
        write_bytes(name + ".AIFF", c.bytes);
        // Discards earlier output, so that the exact comparison below sees the refusal alone.
        printed();
        EXPECT_EQ(write2soundfile(name, 0, n), -1) << c.what;
        // name is read after the call and so already carries the suffix, as it does in the
        // message.
        EXPECT_EQ(printed(), "Not appending to \"" + name + "\": " + c.why + "; the file is left as it was\n");
        EXPECT_EQ(file_bytes(name), c.bytes) << c.what;
    }
}

// A file of zero bytes is not refused like the cut one above: it gets a full header and a single
// render.
TEST_F(AiffWriter, AnEmptyFileIsWrittenAsNew) {
    std::int64_t n = fill_render_buffer(0.01f);
    std::string name = path("blank");
    write_bytes(name + ".AIFF", {});
    ASSERT_EQ(write2soundfile(name, 0, n), 0);
    EXPECT_EQ(file_bytes(name).size(), 54u + 2u * static_cast<std::size_t>(n));
}

TEST_F(AiffWriter, UnwritableFilesSaySoAndReportNothingDone) {
    std::int64_t n = fill_render_buffer(0.01f);
    std::string missing = path("no/such/folder");
    EXPECT_EQ(write2soundfile(missing, 0, n), -1);
    EXPECT_EQ(printed(), "Cannot open sound file \"" + missing + "\": No such file or directory; nothing written\n");

    // A device is not a file to write a sound into: refused before anything is written.
    std::string full = path("full");
    // /dev/full can be opened but fails every write with "no space left", so this message shows
    // that the file type was checked first.
    ASSERT_EQ(symlink("/dev/full", (full + ".AIFF").c_str()), 0);
    EXPECT_EQ(write2soundfile(full, 0, n), -1);
    EXPECT_EQ(printed(), "Cannot open sound file \"" + full + "\": not a regular file; nothing written\n");

    std::string folder = path("folder");
    // A directory occupies the name the raw writer will open. Unlike write2soundfile, this writer
    // leaves the caller's string alone, so the test adds ".fp" itself.
    ASSERT_EQ(mkdir((folder + ".fp").c_str(), 0755), 0);
    EXPECT_EQ(write2rawfloatfile(folder, fBuffer(), n), -1);
    EXPECT_NE(printed().find("Cannot open float file \"" + folder + ".fp\": Is a directory; nothing written"),
              std::string::npos);
}

TEST_F(AiffWriter, HeaderReaderKeepsWhatItCouldNotRead) {
    std::string name = path("partial.AIFF");
    write_bytes(name, {'F', 'O', 'R', 'M', 0, 0, 0, 99, 'W', 'A', 'V', 'E'});
    std::FILE* f = std::fopen(name.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The header passed in supplies the values for fields the reader never reaches. The form size,
    // 99, is read before "WAVE" is rejected, while frames keeps 1234.
    AiffHeader given = initAiff_h();
    given.frames = 1234;
    AiffRead how = AiffRead::ok;
    AiffHeader h = rdAiff_h(f, given, &how);
    std::fclose(f);
    EXPECT_EQ(how, AiffRead::no_aiff);
    EXPECT_EQ(h.form_size, 99);
    EXPECT_EQ(h.frames, 1234);
}

TEST_F(AiffWriter, RawFloatFilesConcatenate) {
    std::int64_t n = fill_render_buffer(0.01f);
    std::string name = path("floats");
    ASSERT_EQ(write2rawfloatfile(name, fBuffer(), n), 0);
    ASSERT_EQ(write2rawfloatfile(name, fBuffer(), n), 0);
    auto b = file_bytes(name + ".fp");
    ASSERT_EQ(b.size(), 2u * 4u * static_cast<std::size_t>(n));
    float back[2];
    // The raw file has no header and holds floats in the machine's own byte order, so sample 7 is
    // at byte 28 and its copy from the second write n floats later.
    std::memcpy(&back[0], b.data() + 4 * 7, 4);
    std::memcpy(&back[1], b.data() + 4 * (n + 7), 4);
    EXPECT_EQ(back[0], fBuffer()[7]);
    EXPECT_EQ(back[1], fBuffer()[7]);
}

TEST_F(AiffWriter, SoxAndLibsndfileReadWhatWeWrite) {
    for (double rate : {44100.0, 48000.0}) {
        R = rate;
        std::int64_t n = fill_render_buffer(0.5f);
        std::string name = path("tools") + std::to_string(static_cast<int>(rate));
        ASSERT_EQ(write2soundfile(name, 0, n), 0);
        // Takes off the five characters of ".AIFF", so that the second write appends to the same
        // file instead of creating "….AIFF.AIFF".
        std::string again = name.substr(0, name.size() - 5);
        ASSERT_EQ(write2soundfile(again, 0, n), 0);  // an appended file is read as one sound

        SndRead r = read_with_libsndfile(name);
        ASSERT_TRUE(r.ok) << sf_strerror(nullptr);
        EXPECT_EQ(r.info.format, SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
        EXPECT_EQ(r.info.channels, 1);
        EXPECT_EQ(r.info.samplerate, static_cast<int>(rate));
        EXPECT_EQ(r.info.frames, 2 * n);
        EXPECT_EQ(r.samples[150], static_cast<short>(0.7f * 0.5f * 32767.0f));
        EXPECT_EQ(r.samples[static_cast<std::size_t>(n) + 150], r.samples[150]);

        std::string soxi = run_tool("soxi '" + name + "'");
        EXPECT_NE(soxi.find("Channels       : 1"), std::string::npos) << soxi;
        EXPECT_NE(soxi.find("Sample Rate    : " + std::to_string(static_cast<int>(rate))), std::string::npos) << soxi;
        EXPECT_NE(soxi.find("Precision      : 16-bit"), std::string::npos) << soxi;
        std::string stat = run_tool("sox '" + name + "' -n stat");
        EXPECT_EQ(sox_stat(stat, "Samples read"), static_cast<double>(2 * n)) << stat;
        // Two half-second renders add up to 1 second at either rate.
        EXPECT_NEAR(sox_stat(stat, "Length (seconds)"), 1.0, 1e-6) << stat;
    }
}
