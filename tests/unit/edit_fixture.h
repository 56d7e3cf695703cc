// Small tables built in a test, with the console bound to string streams and every global at its default.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "test_support.h"

inline Breakpoint bp(float time, float freq, float amp = -20, float phase = 0) {
    Breakpoint b;
    b.time = time;
    b.freq = freq;
    b.amp = amp;
    b.phase = phase;
    return b;
}

// n breakpoints from t0 every dt seconds at a steady frequency and amplitude.
inline std::vector<Breakpoint> steady(int n, float t0, float dt, float freq, float amp = -20) {
    std::vector<Breakpoint> v;
    for (int i = 0; i < n; ++i) v.push_back(bp(t0 + dt * static_cast<float>(i), freq, amp));
    return v;
}

struct TableTest : ConsoleTest {
    // Installs the partials as a reader would and evaluates them as start-up does.
    void load(std::vector<std::vector<Breakpoint>> ps) {
        for (auto& p : ps) append_partial(std::move(p));
        allocate_side_arrays();
        recompute_times();
        recompute_all_pitch();
        refresh_logfreq();
        averages(partials);
    }

    // The selection flags of partial p as a string of '0' and '1' (other values as '?').
    static std::string flags(int p) {
        std::string s;
        for (const auto& b : parray[static_cast<std::size_t>(p)]) s += b.selected == 1 ? '1' : b.selected == 0 ? '0' : '?';
        return s;
    }
    static void set_flags(int p, const std::string& s) {
        for (std::size_t j = 0; j < s.size(); ++j)
            parray[static_cast<std::size_t>(p)][j].selected = static_cast<std::uint16_t>(s[j] == '?' ? 2 : s[j] - '0');
    }
    // A click pick of breakpoint b of partial p, as the mouse makes it: register 1 moves to register 2.
    static void click_pick(int p, int b) {
        foundSubscriptions[2] = foundSubscriptions[0];
        foundSubscriptions[3] = foundSubscriptions[1];
        foundSubscriptions[0] = p;
        foundSubscriptions[1] = b;
        foundSubscriptions[4] = std::min(foundSubscriptions[4] + 1, 2);
        numfound = foundSubscriptions[4];
        found = 1;
    }
    static void editing() {
        flat = 1;
        bps = 1;
    }
    std::string console() { return printed(); }
};
