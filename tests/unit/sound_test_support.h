// Helpers of the sound tests: a scratch folder, whole files as bytes, big-endian fields, and the real tools (sox,
// libsndfile) reading what we wrote.
#pragma once

#include <sndfile.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "live/live_state.h"
#include "test_support.h"

// A console test with the sound state at its defaults and a fresh scratch folder.
class SoundTest : public ConsoleTest {
protected:
    std::string dir;

    void SetUp() override {
        ConsoleTest::SetUp();
        reset_audio_state();
        char templ[] = "/tmp/lumentrove-sound-XXXXXX";
        char* made = mkdtemp(templ);
        ASSERT_NE(made, nullptr);
        dir = made;
    }
    void TearDown() override {
        reset_audio_state();
        std::filesystem::remove_all(dir);
        ConsoleTest::TearDown();
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
};

inline std::vector<unsigned char> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::uint32_t be32(const std::vector<unsigned char>& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}
inline std::uint16_t be16(const std::vector<unsigned char>& b, std::size_t at) {
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}
inline std::int16_t sample_at(const std::vector<unsigned char>& b, std::size_t frame) {
    return static_cast<std::int16_t>(be16(b, 54 + 2 * frame));
}

// What a shell command printed (stdout and stderr). The commands are built from our own scratch paths.
inline std::string run_tool(const std::string& command) {
    std::string out;
    std::FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return out;
    std::array<char, 512> chunk;
    while (std::fgets(chunk.data(), static_cast<int>(chunk.size()), p)) out += chunk.data();
    pclose(p);
    return out;
}

// The number after `label` in sox's "stat" report, or -1 when it is not there.
inline double sox_stat(const std::string& report, const std::string& label) {
    auto at = report.find(label);
    if (at == std::string::npos) return -1;
    auto colon = report.find(':', at);
    return colon == std::string::npos ? -1 : std::atof(report.c_str() + colon + 1);
}

// A sound file as libsndfile reads it.
struct SndRead {
    bool ok = false;
    SF_INFO info{};
    std::vector<short> samples;
};
inline SndRead read_with_libsndfile(const std::string& path) {
    SndRead r;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &r.info);
    if (!f) return r;
    r.samples.resize(static_cast<std::size_t>(r.info.frames * r.info.channels));
    r.ok = sf_read_short(f, r.samples.data(), static_cast<sf_count_t>(r.samples.size())) ==
           static_cast<sf_count_t>(r.samples.size());
    sf_close(f);
    return r;
}
