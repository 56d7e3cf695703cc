// A fixture for reader tests: the program's state reset, the console bound to strings.
#pragma once

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "core/console.h"
#include "core/settings.h"
#include "core/table.h"
#include "formats/spear_reader.h"
#include "formats/tokens.h"

class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_table();
        reset_settings();
        t_frames = 0;
        out_.str("");
        type("");
        con.bind(in_, out_);
    }
    void TearDown() override { con.bind(std::cin, std::cout); }
    // What the user types on the console from now on.
    void type(const std::string& s) {
        in_.str(s);
        in_.clear();
    }
    std::string said() const { return out_.str(); }
    bool said_line(const std::string& line) const { return ("\n" + said()).find("\n" + line + "\n") != std::string::npos; }

    std::istringstream in_;
    std::ostringstream out_;
};
