// A fixture for reader tests: the program's state reset, the console bound to strings.
#pragma once

#include <string>

#include "formats/spear_reader.h"
#include "formats/tokens.h"
#include "test_support.h"

class ReaderTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        t_frames = 0;
    }
    // Everything printed so far (kept).
    std::string said() const { return out.str(); }
    // Whether `line` was printed as a whole line.
    bool said_line(const std::string& line) const {
        const std::string text = said();
        for (auto pos = text.find(line); pos != std::string::npos; pos = text.find(line, pos + 1)) {
            auto end = pos + line.size();
            if ((pos == 0 || text[pos - 1] == '\n') && end < text.size() && text[end] == '\n') return true;
        }
        return false;
    }
};
