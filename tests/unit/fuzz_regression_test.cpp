// Replays the inputs the fuzz targets once failed on (tests/data/fuzz-regressions/<target>/) and their seed
// corpus, with the same checks, so every fixed finding stays fixed under the sanitizers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/harness.h"

namespace fs = std::filesystem;

namespace {

int replay(const fs::path& root) {
    int files = 0;
    if (!fs::is_directory(root)) return 0;
    for (const auto& dir : fs::directory_iterator(root)) {
        if (!dir.is_directory()) continue;
        FuzzTarget target = fuzz_target_named(dir.path().filename().string());
        for (const auto& f : fs::directory_iterator(dir.path())) {
            std::ifstream in(f.path(), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::string fault =
                run_reader_on(target, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            EXPECT_EQ(fault, "") << f.path();
            ++files;
        }
    }
    return files;
}

TEST(FuzzRegressions, EveryRecordedInputReadsCleanly) {
    EXPECT_GT(replay(fs::path(TEST_DATA_DIR) / "fuzz-regressions"), 0);
}

TEST(FuzzRegressions, EverySeedReadsCleanly) {
    EXPECT_GT(replay(fs::path(TEST_DATA_DIR) / ".." / ".." / "fuzz" / "corpus"), 0);
}

}  // namespace
