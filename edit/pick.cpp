// Pick by criteria: the console dialogue and the picks by size, start time, end time and table position.
#include "edit/pick.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include "core/console.h"
#include "core/selection_state.h"
#include "core/table.h"

namespace {

void mark_partial(int i, std::uint16_t v) { set_point_flags(i, 0, static_cast<int>(parray[static_cast<std::size_t>(i)].size()) - 1, v); }

// Picks every partial whose property passes the test, adding to the selection.
template <class Test>
void pick_where(Test test) {
    for (int i = 0; i < partials; ++i) {
        if (!test(parray[static_cast<std::size_t>(i)])) continue;
        mark_partial(i, 1);
        selected = 1;
        sweepSelect = 1;
    }
}

// The whole number at the start of a word, as a "%d" conversion reads it; 0 when there is none.
int leading_int(const std::string& w) {
    errno = 0;
    long v = std::strtol(w.c_str(), nullptr, 10);
    if (errno == ERANGE || v > INT_MAX || v < INT_MIN) return v < 0 ? INT_MIN : INT_MAX;
    return static_cast<int>(v);
}

// The number at the start of a word, as a "%f" conversion reads it; nothing when the word holds none.
std::optional<float> leading_float(const std::string& w) {
    char* end = nullptr;
    float v = std::strtof(w.c_str(), &end);
    if (end == w.c_str()) return std::nullopt;
    return v;
}

// "start" and "endt": an operator or a lower limit, then the upper limit.
void pick_by_time(bool by_start) {
    auto w = con.read_token();
    if (!w) return;
    auto t1 = con.read_token();
    if (!t1) return;
    float lo = by_start ? 0.0f : sndstart;
    float top = by_start ? sndlen : sndstart + sndlen;
    float hi = top;
    bool after = *w == ">";
    if (*w != "<" && !after) lo = static_cast<float>(std::strtod(w->c_str(), nullptr));
    if (auto v = leading_float(*t1)) hi = *v;
    auto run = by_start ? pick_by_startTime : pick_by_endTime;
    if (after) run(hi, top);
    else run(lo, hi);
}

void pick_by_size_dialogue() {
    auto op = con.read_token();
    if (!op) return;
    auto count = con.read_token();
    if (!count) return;
    int n = leading_int(*count);
    con.printf("Pick by: %s %s %d points\n", "size", op->c_str(), n);
    if ((*op == "<" || *op == ">") && n >= 2) pick_by_size(*op, n);
}

}  // namespace

void pick() {
    con.line("size  [<|>]  num_points");
    con.line("start [<|>|time0] time1");
    con.line("endt  [<|>|time0] time1");
    con.print("> ");
    auto word = con.read_token();
    if (!word) return;
    const std::string& w = *word;
    if (w == "-c") {
        con.line("Command cancelled");
    } else if (w == "size") {
        pick_by_size_dialogue();
    } else if (w == "start" || w == "endt") {
        pick_by_time(w == "start");
    } else if (w == "bad" || w == "amp" || w == "harm") {
        con.wip();
    } else if (w == "odd") {
        con.wip();
        pick_alternate();
    } else {
        con.line("No matching criteria recognized");
    }
}

void pick_by_size(const std::string& op, int n) {
    int longest = 0;
    for (int i = 0; i < partials; ++i) longest = std::max(longest, npoints[static_cast<std::size_t>(i)]);
    if (n >= longest) return;
    auto count = [](const std::vector<Breakpoint>& pts) { return static_cast<long long>(pts.size()); };
    if (op == "<") pick_where([&](const auto& pts) { return count(pts) < n; });
    else if (op == ">") pick_where([&](const auto& pts) { return count(pts) > n; });
}

void pick_by_startTime(float lo, float hi) {
    if (lo < 0 || hi < 0 || lo > sndlen || hi > sndlen) {
        con.refuse("Bad value");
        return;
    }
    con.printf("Pick by: %f < start < %f\n", lo, hi);
    pick_where([&](const auto& pts) { return lo < pts.front().time && pts.front().time < hi; });
}

void pick_by_endTime(float lo, float hi) {
    float top = sndstart + sndlen;
    if (lo < sndstart || hi < sndstart || lo > top || hi > top) {
        con.refuse("Bad value");
        return;
    }
    con.printf("Pick by: %f < endt < %f\n", lo, hi);
    pick_where([&](const auto& pts) { return lo < pts.back().time && pts.back().time < hi; });
}

void pick_alternate() {
    int counted = 0;
    for (int i = 0; i < partials; ++i) {
        std::uint16_t v = i % 2 == 0 ? 1 : 0;
        mark_partial(i, v);
        set_partial_flag(i, v);
        counted += v;
    }
    if (counted > 0) {
        selected = 1;
        sweepSelect = 1;
    }
}
