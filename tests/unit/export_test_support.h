// A fixture for export tests: the program's state reset, the console bound to strings, a private folder for
// the files written, and readers to load them back.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/table.h"
#include "formats/detect.h"
#include "formats/tokens.h"
#include "test_support.h"

class ExportTest : public ConsoleTest {
protected:
    std::string dir;

    void SetUp() override {
        ConsoleTest::SetUp();
        char tmpl[] = "/tmp/lt-export.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        ConsoleTest::TearDown();
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    static bool exists(const std::string& p) { return std::filesystem::exists(std::filesystem::symlink_status(p)); }
    static std::string slurp(const std::string& p) {
        std::ifstream f(p, std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        return s.str();
    }
    static void spit(const std::string& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

    // Replaces the table by what `reader` makes of file p (after detection); returns the reader's result.
    template <class Reader>
    int load_back(const std::string& p, Reader reader) {
        TokenStream ts;
        if (!read_file(p, ts.text)) return -100;
        tokenize(ts);
        reset_table();
        int type = detect_filetype(ts);
        return reader(ts, type);
    }
    // Selects breakpoints by flags, partial by partial.
    static void select_flags(int partial, std::initializer_list<int> flags) {
        int j = 0;
        for (int f : flags) parray[partial][j++].selected = static_cast<std::uint16_t>(f);
    }
};
