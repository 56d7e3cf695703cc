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
    bool said_line(const std::string& line) const { return ("\n" + said()).find("\n" + line + "\n") != std::string::npos; }
};
