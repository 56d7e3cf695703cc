// Shared test helpers: a console bound to strings, and tables built from literal breakpoints.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/document_state.h"
#include "core/settings.h"
#include "core/table.h"
#include "core/selection_state.h"
#include "core/undo_history.h"

// Binds the console to string streams and resets the table, the settings and the selection for each test.
class ConsoleTest : public ::testing::Test {
protected:
    std::istringstream in;
    std::size_t check_failures_ = 0;
    std::ostringstream out;

    void SetUp() override {
        reset_table();
        reset_settings();
        reset_selection_state();
        reset_history();
        set_undo_check(true);
        check_failures_ = undo_check_failures();
        note_table_saved();
        con.bind(in, out);
        con.print_notices();  // notices an earlier test left behind
        con.begin_command();  // nor the heading or question of an earlier test's command
        out.str("");
    }
    void TearDown() override {
        // Every command whose step copies only the partials it notes noted each partial it wrote.
        EXPECT_EQ(undo_check_failures(), check_failures_) << "a command wrote partials its undo step did not note";
        con.bind(std::cin, std::cout);
    }

    // Replaces what the console will read.
    void type(const std::string& text) {
        in.clear();
        in.str(text);
    }
    // Everything printed so far, and clears it.
    std::string printed() {
        con.print_notices();
        std::string s = out.str();
        out.str("");
        return s;
    }
};

struct Pt {
    float time, freq, amp;
};

// Fills the table with the given partials (phases 0, nothing selected) and allocates the side arrays.
inline void make_table(std::initializer_list<std::vector<Pt>> parts) {
    parray.clear();
    for (const auto& p : parts) {
        std::vector<Breakpoint> pts;
        for (const auto& q : p) pts.push_back(Breakpoint{q.time, q.freq, q.amp, 0, 0, 0});
        parray.push_back(std::move(pts));
    }
    partials = static_cast<int>(parray.size());
    npoints.assign(partials + kSpareEntries, 0);
    for (int i = 0; i < partials; ++i) npoints[i] = static_cast<int>(parray[i].size());
    xarray.assign(partials + kSpareEntries, XEntry{});
    allocate_side_arrays();
}
