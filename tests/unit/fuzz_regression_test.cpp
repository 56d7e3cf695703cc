// Replays the inputs the fuzz targets once failed on (tests/data/fuzz-regressions/<target>/) and their seed
// corpus, with the same checks, so every fixed finding stays fixed under the sanitizers. The command target's
// seeds are the sequences of menu commands, keys and drags that once took the table out of its bounds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/commands_harness.h"
#include "fuzz/harness.h"

namespace fs = std::filesystem;

namespace {

int replay(const fs::path& root) {
    int files = 0;
    if (!fs::is_directory(root)) return 0;
    for (const auto& dir : fs::directory_iterator(root)) {
        if (!dir.is_directory()) continue;
        const std::string name = dir.path().filename().string();
        FuzzTarget target = fuzz_target_named(name);
        for (const auto& f : fs::directory_iterator(dir.path())) {
            std::ifstream in(f.path(), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
            // The command target's inputs are sequences of user actions on a table; the others, file bytes.
            std::string fault = name == "commands" ? commands_fuzz::run_commands({data, bytes.size()})
                                                   : run_reader_on(target, data, bytes.size());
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
