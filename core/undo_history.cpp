// The undo history: the stacks of steps, their memory limit, and recording, undo and redo.
#include "core/undo_history.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/undo_step.h"

namespace {

using undo::Noted;
using undo::Snapshot;
using undo::Step;

struct History {
    std::deque<Step> undo;           // oldest first
    std::vector<Step> redo;          // next redo last
    std::size_t bytes = 0;           // held by the steps of both
    std::size_t limit = 0;           // 0 before the first use: the default then
    bool limit_set = false;
    bool warned_full = false;        // "Undo history full" was printed
    bool open = false;               // a step is being recorded
    std::string open_name;
    std::optional<Snapshot> before;  // the copy of the open step (none on the too-large path)
    std::optional<Noted> noted;      // the noted rows of an open noted step
    std::uint64_t fingerprint = 0;   // the too-large path's fingerprint of the table at the start (and the check's)
    bool check = false;              // noted steps are checked
    bool check_set = false;
    std::size_t check_failures = 0;
};

History history;

std::size_t limit_now() {
    if (!history.limit_set) {
        history.limit = default_history_limit();
        history.limit_set = true;
    }
    return history.limit;
}

bool check_now() {
    if (!history.check_set) {
        const char* text = std::getenv("LUMENTROVE_UNDO_CHECK");
#ifdef NDEBUG
        history.check = text && *text == '1';
#else
        history.check = !(text && *text == '0');
#endif
        history.check_set = true;
    }
    return history.check;
}

void forget_all() {
    history.undo.clear();
    history.redo.clear();
    history.bytes = 0;
}

void drop_redo() {
    for (const Step& s : history.redo) history.bytes -= s.bytes;
    history.redo.clear();
}

void push_undo(Step step) {
    drop_redo();
    step.bytes = undo::step_bytes(step);
    history.bytes += step.bytes;
    history.undo.push_back(std::move(step));
    bool dropped = false;
    while (history.bytes > limit_now() && history.undo.size() > 1) {
        history.bytes -= history.undo.front().bytes;
        history.undo.pop_front();
        dropped = true;
    }
    if (dropped && !history.warned_full) {
        con.line("Undo history full: the oldest steps are dropped");
        history.warned_full = true;
    }
}

// Takes the newest step of one stack, applies it and puts it on the other.
template <class From, class To>
std::optional<StepTaken> move_step(From& from, To& to) {
    if (from.empty() || history.open) return std::nullopt;
    Step step = std::move(from.back());
    from.pop_back();
    history.bytes -= step.bytes;
    if (!undo::apply(step)) {
        // The table no longer matches the history: forget it rather than restore the wrong thing.
        forget_all();
        return std::nullopt;
    }
    step.bytes = undo::step_bytes(step);
    history.bytes += step.bytes;
    StepTaken taken{step.name, step.change};
    to.push_back(std::move(step));
    return taken;
}

// A size with an optional K, M or G suffix; nothing when the text is not one.
std::optional<std::size_t> parse_size(const char* text) {
    if (!text || !std::isdigit(static_cast<unsigned char>(*text))) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(text, &end, 10);
    if (errno) return std::nullopt;
    unsigned shift = 0;
    switch (std::toupper(static_cast<unsigned char>(*end))) {
        case 'K': shift = 10, ++end; break;
        case 'M': shift = 20, ++end; break;
        case 'G': shift = 30, ++end; break;
        default: break;
    }
    if (*end != 0 || v > (~0ull >> shift)) return std::nullopt;
    return static_cast<std::size_t>(v << shift);
}

}  // namespace



void begin_step(std::string name, StepReach reach) {
    if (history.open) end_step();
    history.open = true;
    history.open_name = std::move(name);
    history.before.reset();
    history.noted.reset();
    if (reach == StepReach::noted) {
        try {
            history.noted.emplace(undo::begin_noted());
            if (check_now()) history.fingerprint = undo::table_fingerprint();
            return;
        } catch (const std::bad_alloc&) {
            history.noted.reset();
        }
    }
    if (table_bytes() <= limit_now()) {
        try {
            history.before.emplace(undo::take_snapshot());
            return;
        } catch (const std::bad_alloc&) {
            history.before.reset();
        }
    }
    history.fingerprint = undo::table_fingerprint();
}

void join_open_step(StepReach reach) {
    if (history.open && history.noted && reach == StepReach::table) history.noted->widened = true;
}

void rename_open_step(std::string name) {
    if (history.open) history.open_name = std::move(name);
}

bool step_open() { return history.open; }
const std::string& open_step_name() { return history.open_name; }

namespace {

// Takes the step back and forth once and compares the table in between with its fingerprint from the start.
bool step_goes_back_to_start(Step& step) {
    if (!undo::apply(step)) return false;
    const bool same = undo::table_fingerprint() == history.fingerprint;
    return undo::apply(step) && same;
}

void report_check_failure() {
    ++history.check_failures;
    con.printf("Undo check: %s changed partials it did not note\n", history.open_name.c_str());
    forget_all();
}

// Ends the open step without keeping it: says why, and forgets the history, which no longer leads back to the
// table as it is.
StepChange give_up_step(const char* why) {
    con.printf("%s cannot be undone: %s\n", history.open_name.c_str(), why);
    forget_all();
    return StepChange::analysis;
}

StepChange end_noted_step() {
    Noted noted = std::move(*history.noted);
    history.noted.reset();
    if (noted.reshaped || noted.widened) {
        if (noted.reshaped && check_now()) ++history.check_failures;
        return give_up_step("it changed more than it noted");
    }
    if (noted.over || noted.lost) {
        if (!undo::noted_changed(noted)) return StepChange::none;
        return give_up_step("the analysis is too large to copy");
    }
    Step step;
    step.name = history.open_name;
    bool changed = false;
    try {
        changed = undo::record_noted(noted, step);
    } catch (const std::bad_alloc&) {
        return give_up_step("out of memory for the undo history");
    }
    if (noted.reshaped) {
        if (check_now()) ++history.check_failures;
        return give_up_step("it changed more than it noted");
    }
    if (check_now()) {
        if (changed ? !step_goes_back_to_start(step) : undo::table_fingerprint() != history.fingerprint) {
            report_check_failure();
            return StepChange::analysis;
        }
    }
    if (!changed) return StepChange::none;
    const StepChange change = step.change;
    push_undo(std::move(step));
    return change;
}

}  // namespace

void note_partial_write(int i) {
    if (history.noted) undo::note_row(*history.noted, i, limit_now());
}

void note_partial_renewal(int i, Renewal field) {
    if (history.noted) undo::note_row_renewal(*history.noted, i, field, limit_now());
}

void note_partial_removal(int i) {
    if (history.noted) undo::note_row_removed(*history.noted, i, limit_now());
}

void note_partials_removal(const std::vector<char>& gone) {
    if (history.noted) undo::note_rows_removed(*history.noted, gone, limit_now());
}

void note_partial_move_to_end(int i) {
    if (history.noted) undo::note_row_moved_to_end(*history.noted, i);
}

StepChange end_step() {
    if (!history.open) return StepChange::none;
    history.open = false;
    if (history.noted) return end_noted_step();
    if (!history.before) {
        if (undo::table_fingerprint() == history.fingerprint) return StepChange::none;
        return give_up_step("the analysis is too large to copy");
    }
    Step step;
    step.name = history.open_name;
    bool changed = false;
    try {
        changed = undo::record_difference(*history.before, step);
    } catch (const std::bad_alloc&) {
        // The table is as the command left it; only the step is lost, and with it the history before it.
        history.before.reset();
        return give_up_step("out of memory for the undo history");
    }
    history.before.reset();
    if (!changed) return StepChange::none;
    const StepChange change = step.change;
    push_undo(std::move(step));
    return change;
}

std::optional<StepTaken> undo_step() { return move_step(history.undo, history.redo); }
std::optional<StepTaken> redo_step() { return move_step(history.redo, history.undo); }

std::string next_undo_name() { return history.undo.empty() ? std::string{} : history.undo.back().name; }
std::size_t undo_steps() { return history.undo.size(); }
std::size_t redo_steps() { return history.redo.size(); }
std::size_t history_bytes() { return history.bytes; }
std::size_t history_limit() { return limit_now(); }

void set_history_limit(std::size_t bytes) {
    history.limit = bytes;
    history.limit_set = true;
}

std::size_t default_history_limit() {
    static bool reported = false;
    const char* text = std::getenv("LUMENTROVE_UNDO_MEMORY");
    if (text) {
        if (auto v = parse_size(text)) return *v;
        if (!reported) {
            con.printf("LUMENTROVE_UNDO_MEMORY=%s is not a size (bytes, or a number with K, M or G): ignored\n",
                       text);
            reported = true;
        }
    }
    long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0) return std::size_t{1} << 30;
    return static_cast<std::size_t>(pages) / 4 * static_cast<std::size_t>(page);
}

void reset_history() {
    forget_all();
    history.open = false;
    history.open_name.clear();
    history.before.reset();
    history.noted.reset();
    history.limit_set = false;
    history.warned_full = false;
}

void set_undo_check(bool on) {
    history.check = on;
    history.check_set = true;
}
bool undo_check() { return check_now(); }
std::size_t undo_check_failures() { return history.check_failures; }
