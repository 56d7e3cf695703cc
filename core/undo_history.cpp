// The undo history: steps recorded as per-partial differences, and undo and redo that swap them back in.
#include "core/undo_history.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/selection_state.h"
#include "core/table.h"

namespace {

// ---------------------------------------------------------------------------------------------------------------
// Bit-exact comparison and hashing of the table's records (fields one by one: the structs have padding).

template <class T>
bool same_bits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

bool same(const Breakpoint& a, const Breakpoint& b) {
    return same_bits(a.time, b.time) && same_bits(a.freq, b.freq) && same_bits(a.amp, b.amp) &&
           same_bits(a.phase, b.phase) && same_bits(a.logfreq, b.logfreq) && a.selected == b.selected;
}
bool same(const PartialEval& a, const PartialEval& b) {
    return same_bits(a.start, b.start) && same_bits(a.dur, b.dur) && same_bits(a.meanfreq, b.meanfreq) &&
           same_bits(a.reffreq, b.reffreq) && same_bits(a.ratio, b.ratio) && a.selected == b.selected;
}
bool same(const XEntry& a, const XEntry& b) { return a.index == b.index && a.zero == b.zero; }
bool same(std::int32_t a, std::int32_t b) { return a == b; }

template <class T>
bool same(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i])) return false;
    return true;
}

struct Hasher {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    void word(std::uint32_t w) {
        h ^= w;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    void f(float v) {
        std::uint32_t w;
        std::memcpy(&w, &v, sizeof w);
        word(w);
    }
    void add(const Breakpoint& b) {
        f(b.time), f(b.freq), f(b.amp), f(b.phase), f(b.logfreq), word(b.selected);
    }
    void add(const PartialEval& e) {
        f(e.start), f(e.dur), f(e.meanfreq), f(e.reffreq), f(e.ratio), word(e.selected);
    }
    void add(const XEntry& x) { word(static_cast<std::uint32_t>(x.index)), word(static_cast<std::uint32_t>(x.zero)); }
    void add(std::int32_t v) { word(static_cast<std::uint32_t>(v)); }
};

// ---------------------------------------------------------------------------------------------------------------
// The state a step keeps: rows of the table, the side-array tails and the global state.

// One partial with its side-array entries.
struct Row {
    std::vector<Breakpoint> bps;
    std::int32_t npoints = 0;
    PartialEval eval;
    XEntry x;
};

// The side-array entries beyond the last partial (spare entries, and blank ones left by removals): each array's
// length and its entries that are not blank, by their offset from the last partial, so that the many blank
// spares cost nothing.
template <class T>
struct Tail {
    std::size_t size = 0;
    std::vector<std::pair<std::size_t, T>> set;
};
struct Tails {
    Tail<std::int32_t> npoints;
    Tail<PartialEval> peval;
    Tail<XEntry> xarray;
};

template <class T>
std::size_t tail_bytes(const Tail<T>& t) {
    return t.set.capacity() * sizeof(std::pair<std::size_t, T>);
}

// Ranges and selection state; floorAmp and `selecting` are not part of what a step restores.
struct Globals {
    Ranges ranges;
    SelectionState sel;
    std::int32_t cands = 0;
};

bool same_ranges(const Ranges& r, const Ranges& s) {
    return same_bits(r.sndstart, s.sndstart) && same_bits(r.sndlen, s.sndlen) && same_bits(r.minfreq, s.minfreq) &&
           same_bits(r.maxfreq, s.maxfreq) && same_bits(r.fspan, s.fspan) && same_bits(r.logmaxfreq, s.logmaxfreq) &&
           same_bits(r.maxamp, s.maxamp) && same_bits(r.minamp, s.minamp) && same_bits(r.meant, s.meant);
}

bool same(const Globals& a, const Globals& b) {
    const SelectionState &p = a.sel, &q = b.sel;
    return same_ranges(a.ranges, b.ranges) && p.selected == q.selected && p.sweepSelect == q.sweepSelect &&
           p.directSelect == q.directSelect && p.found == q.found && p.numfound == q.numfound &&
           std::equal(std::begin(p.foundSubscriptions), std::end(p.foundSubscriptions),
                      std::begin(q.foundSubscriptions)) &&
           a.cands == b.cands;
}

Globals current_globals() { return Globals{ranges, selection, numbOfCands}; }

// Puts g in place, keeping the current floorAmp and gesture flag; g receives what was there.
void swap_globals(Globals& g) {
    Globals was = current_globals();
    float floor = ranges.floorAmp;
    std::int8_t gesture = selection.selecting;
    ranges = g.ranges;
    ranges.floorAmp = floor;
    selection = g.sel;
    selection.selecting = gesture;
    numbOfCands = g.cands;
    g = was;
}

// Replaces `count` rows of the table at `at` with `rows` (undo or redo of one change).
struct Hunk {
    std::int32_t at = 0;
    std::int32_t count = 0;
    std::vector<Row> rows;
};

struct Step {
    std::string name;
    StepChange change = StepChange::none;
    std::vector<Hunk> hunks;  // ascending, not overlapping
    bool has_tails = false;   // the tails below replace the table's
    Tails tails;
    Globals globals;
    std::size_t bytes = 0;
};

std::size_t row_bytes(const Row& r) { return sizeof(Row) + r.bps.capacity() * sizeof(Breakpoint); }

std::size_t step_bytes(const Step& s) {
    std::size_t n = sizeof(Step) + s.name.capacity() + s.hunks.capacity() * sizeof(Hunk);
    for (const Hunk& h : s.hunks) {
        n += h.rows.capacity() * sizeof(Row);
        for (const Row& r : h.rows) n += row_bytes(r) - sizeof(Row);
    }
    n += tail_bytes(s.tails.npoints) + tail_bytes(s.tails.peval) + tail_bytes(s.tails.xarray);
    return n;
}

// The table as it was when the step began.
struct Snapshot {
    std::vector<std::vector<Breakpoint>> parray;
    std::vector<std::int32_t> npoints;
    std::vector<PartialEval> peval;
    std::vector<XEntry> xarray;
    Globals globals;
    std::int32_t partials = 0;
};

// ---------------------------------------------------------------------------------------------------------------
// Views of rows in the snapshot and in the table.

template <class T>
T entry(const std::vector<T>& v, std::size_t i) {
    return i < v.size() ? v[i] : T{};
}

struct RowsOf {
    const std::vector<std::vector<Breakpoint>>& bps;
    const std::vector<std::int32_t>& np;
    const std::vector<PartialEval>& ev;
    const std::vector<XEntry>& xa;
    std::size_t count;
};

RowsOf rows_of(const Snapshot& s) {
    return {s.parray, s.npoints, s.peval, s.xarray, static_cast<std::size_t>(std::max(s.partials, 0))};
}
RowsOf table_rows() { return {parray, npoints, peval, xarray, static_cast<std::size_t>(std::max(partials, 0))}; }

bool same_row(const RowsOf& a, std::size_t i, const RowsOf& b, std::size_t j) {
    return entry(a.np, i) == entry(b.np, j) && same(entry(a.ev, i), entry(b.ev, j)) &&
           same(entry(a.xa, i), entry(b.xa, j)) && same(a.bps[i], b.bps[j]);
}

// The same row but perhaps for its selection flags (breakpoint and partial flags).
bool same_row_but_flags(const Row& r, const RowsOf& b, std::size_t j) {
    PartialEval e = entry(b.ev, j);
    e.selected = r.eval.selected;
    if (r.npoints != entry(b.np, j) || !same(r.eval, e) || !same(r.x, entry(b.xa, j))) return false;
    const auto& q = b.bps[j];
    if (r.bps.size() != q.size()) return false;
    for (std::size_t k = 0; k < q.size(); ++k) {
        Breakpoint p = q[k];
        p.selected = r.bps[k].selected;
        if (!same(r.bps[k], p)) return false;
    }
    return true;
}

// Whether the hunks (holding the rows of before) change more than selection flags of the table as it is now.
bool changes_analysis(const std::vector<Hunk>& hunks, const Ranges& before) {
    if (!same_ranges(before, ranges)) return true;
    RowsOf now = table_rows();
    for (const Hunk& h : hunks) {
        if (static_cast<std::size_t>(h.count) != h.rows.size()) return true;
        for (std::size_t k = 0; k < h.rows.size(); ++k)
            if (!same_row_but_flags(h.rows[k], now, static_cast<std::size_t>(h.at) + k)) return true;
    }
    return false;
}

std::uint64_t row_hash(const RowsOf& a, std::size_t i) {
    Hasher h;
    h.add(entry(a.np, i));
    h.add(entry(a.ev, i));
    h.add(entry(a.xa, i));
    for (const Breakpoint& b : a.bps[i]) h.add(b);
    return h.h;
}

template <class T>
Tail<T> tail_of(const std::vector<T>& v, std::size_t from) {
    Tail<T> t;
    t.size = v.size();
    for (std::size_t i = from; i < v.size(); ++i)
        if (!same(v[i], T{})) t.set.emplace_back(i - from, v[i]);
    return t;
}

Tails tails_of(const RowsOf& r) { return {tail_of(r.np, r.count), tail_of(r.ev, r.count), tail_of(r.xa, r.count)}; }

template <class T>
bool same(const Tail<T>& a, const Tail<T>& b) {
    if (a.size != b.size || a.set.size() != b.set.size()) return false;
    for (std::size_t i = 0; i < a.set.size(); ++i)
        if (a.set[i].first != b.set[i].first || !same(a.set[i].second, b.set[i].second)) return false;
    return true;
}

bool same(const Tails& a, const Tails& b) {
    return same(a.npoints, b.npoints) && same(a.peval, b.peval) && same(a.xarray, b.xarray);
}

// Appends the tail to a side array that holds the rows: blanks up to its length, then its entries.
template <class T>
void append_tail(std::vector<T>& v, const Tail<T>& t) {
    const std::size_t from = v.size();
    v.resize(std::max(t.size, from));
    for (const auto& [offset, value] : t.set)
        if (from + offset < v.size()) v[from + offset] = value;
}

// A fingerprint of everything a step restores: the too-large path tells with it whether a command changed the
// table without copying it.
std::uint64_t table_fingerprint() {
    Hasher h;
    RowsOf t = table_rows();
    h.add(static_cast<std::int32_t>(t.count));
    for (std::size_t i = 0; i < t.count; ++i) h.word(static_cast<std::uint32_t>(row_hash(t, i) >> 17));
    Tails tails = tails_of(t);
    h.add(static_cast<std::int32_t>(tails.npoints.size)), h.add(static_cast<std::int32_t>(tails.peval.size));
    h.add(static_cast<std::int32_t>(tails.xarray.size));
    for (const auto& [i, v] : tails.npoints.set) h.add(static_cast<std::int32_t>(i)), h.add(v);
    for (const auto& [i, e] : tails.peval.set) h.add(static_cast<std::int32_t>(i)), h.add(e);
    for (const auto& [i, x] : tails.xarray.set) h.add(static_cast<std::int32_t>(i)), h.add(x);
    const Globals g = current_globals();
    for (float v : {g.ranges.sndstart, g.ranges.sndlen, g.ranges.minfreq, g.ranges.maxfreq, g.ranges.fspan,
                    g.ranges.logmaxfreq, g.ranges.maxamp, g.ranges.minamp, g.ranges.meant})
        h.f(v);
    for (std::int32_t v : {std::int32_t{g.sel.selected}, std::int32_t{g.sel.sweepSelect}, g.sel.directSelect,
                           std::int32_t{g.sel.found}, g.sel.numfound, g.cands})
        h.add(v);
    for (std::int32_t v : g.sel.foundSubscriptions) h.add(v);
    return h.h;
}

Row take_row(Snapshot& s, std::size_t i) {
    return Row{std::move(s.parray[i]), entry(s.npoints, i), entry(s.peval, i), entry(s.xarray, i)};
}

// ---------------------------------------------------------------------------------------------------------------
// Diffs: which rows of the snapshot the table no longer holds as they were.

// Same partial count: row i against row i; each run of differing rows becomes one hunk.
std::vector<Hunk> positional_hunks(Snapshot& s) {
    std::vector<Hunk> hunks;
    RowsOf a = rows_of(s), b = table_rows();
    for (std::size_t i = 0; i < a.count; ++i) {
        if (same_row(a, i, b, i)) continue;
        if (hunks.empty() || static_cast<std::size_t>(hunks.back().at + hunks.back().count) != i)
            hunks.push_back(Hunk{static_cast<std::int32_t>(i), 0, {}});
        hunks.back().count += 1;
        hunks.back().rows.push_back(take_row(s, i));
    }
    return hunks;
}

// Different counts: rows of the table are matched in order to equal rows of the snapshot (found by their hash,
// the nearest one not before the last match), so that removals, insertions and moves keep only the rows that
// left or arrived. Every stretch between matches becomes one hunk.
std::vector<Hunk> aligned_hunks(Snapshot& s) {
    RowsOf a = rows_of(s), b = table_rows();
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> by_hash;
    by_hash.reserve(a.count);
    for (std::size_t i = 0; i < a.count; ++i) by_hash[row_hash(a, i)].push_back(static_cast<std::uint32_t>(i));
    std::unordered_map<std::uint64_t, std::size_t> cursor;
    std::vector<std::pair<std::size_t, std::size_t>> matches;  // (snapshot row, table row), both ascending
    std::size_t next_old = 0;
    for (std::size_t j = 0; j < b.count; ++j) {
        std::uint64_t hash = row_hash(b, j);
        auto it = by_hash.find(hash);
        if (it == by_hash.end()) continue;
        std::size_t& c = cursor[hash];
        const auto& list = it->second;
        while (c < list.size() && list[c] < next_old) ++c;
        // A few equal-hash candidates at most, so that many identical partials cannot make this quadratic.
        for (std::size_t k = c; k < list.size() && k < c + 4; ++k) {
            if (!same_row(a, list[k], b, j)) continue;
            matches.emplace_back(list[k], j);
            next_old = list[k] + 1;
            c = k + 1;
            break;
        }
    }
    matches.emplace_back(a.count, b.count);
    std::vector<Hunk> hunks;
    std::size_t old_from = 0, new_from = 0;
    for (auto [i, j] : matches) {
        if (i > old_from || j > new_from) {
            Hunk h{static_cast<std::int32_t>(new_from), static_cast<std::int32_t>(j - new_from), {}};
            h.rows.reserve(i - old_from);
            for (std::size_t r = old_from; r < i; ++r) h.rows.push_back(take_row(s, r));
            hunks.push_back(std::move(h));
        }
        old_from = i + 1;
        new_from = j + 1;
    }
    return hunks;
}

// ---------------------------------------------------------------------------------------------------------------
// The history.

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
    std::uint64_t fingerprint = 0;   // the too-large path's fingerprint of the table at the start
};

History history;

std::size_t limit_now() {
    if (!history.limit_set) {
        history.limit = default_history_limit();
        history.limit_set = true;
    }
    return history.limit;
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
    step.bytes = step_bytes(step);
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

// Puts the step into the table and leaves in it what it replaced. Returns false (table untouched) when the
// step does not fit the table, which happens only if the table changed outside every recorded command.
bool apply(Step& step) {
    const std::size_t count = static_cast<std::size_t>(std::max(partials, 0));
    std::size_t end = 0, grown = count;
    for (const Hunk& h : step.hunks) {
        if (h.at < 0 || h.count < 0 || static_cast<std::size_t>(h.at) < end ||
            static_cast<std::size_t>(h.at) + static_cast<std::size_t>(h.count) > count)
            return false;
        end = static_cast<std::size_t>(h.at + h.count);
        grown = grown - static_cast<std::size_t>(h.count) + h.rows.size();
    }
    std::vector<std::vector<Breakpoint>> bps;
    std::vector<std::int32_t> np;
    std::vector<PartialEval> ev;
    std::vector<XEntry> xa;
    Tails tails = step.has_tails ? std::move(step.tails) : tails_of(table_rows());
    if (step.has_tails) step.tails = tails_of(table_rows());
    bps.reserve(grown);
    np.reserve(std::max(grown, tails.npoints.size));
    ev.reserve(std::max(grown, tails.peval.size));
    xa.reserve(std::max(grown, tails.xarray.size));
    auto keep = [&](std::size_t i) {
        bps.push_back(std::move(parray[i]));
        np.push_back(entry(npoints, i));
        ev.push_back(entry(peval, i));
        xa.push_back(entry(xarray, i));
    };
    std::size_t from = 0;
    for (Hunk& h : step.hunks) {
        const std::size_t at = static_cast<std::size_t>(h.at), n = static_cast<std::size_t>(h.count);
        for (; from < at; ++from) keep(from);
        std::vector<Row> replaced;
        replaced.reserve(n);
        for (std::size_t i = at; i < at + n; ++i)
            replaced.push_back(Row{std::move(parray[i]), entry(npoints, i), entry(peval, i), entry(xarray, i)});
        h.at = static_cast<std::int32_t>(bps.size());
        h.count = static_cast<std::int32_t>(h.rows.size());
        for (Row& r : h.rows) {
            bps.push_back(std::move(r.bps));
            np.push_back(r.npoints);
            ev.push_back(r.eval);
            xa.push_back(r.x);
        }
        h.rows = std::move(replaced);
        from = at + n;
    }
    for (; from < count; ++from) keep(from);
    append_tail(np, tails.npoints);
    append_tail(ev, tails.peval);
    append_tail(xa, tails.xarray);
    parray = std::move(bps);
    npoints = std::move(np);
    peval = std::move(ev);
    xarray = std::move(xa);
    partials = static_cast<std::int32_t>(grown);
    swap_globals(step.globals);
    // Only the candidate lists may still be short; they only ever grow, as the audio threads read them.
    grow_side_arrays();
    return true;
}

// Takes the newest step of one stack, applies it and puts it on the other.
template <class From, class To>
std::optional<StepTaken> move_step(From& from, To& to) {
    if (from.empty() || history.open) return std::nullopt;
    Step step = std::move(from.back());
    from.pop_back();
    history.bytes -= step.bytes;
    if (!apply(step)) {
        // The table no longer matches the history: forget it rather than restore the wrong thing.
        forget_all();
        return std::nullopt;
    }
    step.bytes = step_bytes(step);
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

std::size_t table_bytes() {
    std::size_t n = parray.size() * sizeof(std::vector<Breakpoint>) + npoints.size() * sizeof(std::int32_t) +
                    peval.size() * sizeof(PartialEval) + xarray.size() * sizeof(XEntry);
    for (const auto& p : parray) n += p.size() * sizeof(Breakpoint);
    return n;
}

void begin_step(std::string name) {
    if (history.open) end_step();
    history.open = true;
    history.open_name = std::move(name);
    history.before.reset();
    if (table_bytes() <= limit_now()) {
        try {
            history.before.emplace(Snapshot{parray, npoints, peval, xarray, current_globals(), partials});
            return;
        } catch (const std::bad_alloc&) {
            history.before.reset();
        }
    }
    history.fingerprint = table_fingerprint();
}

void rename_open_step(std::string name) {
    if (history.open) history.open_name = std::move(name);
}

bool step_open() { return history.open; }
const std::string& open_step_name() { return history.open_name; }

StepChange end_step() {
    if (!history.open) return StepChange::none;
    history.open = false;
    if (!history.before) {
        if (table_fingerprint() == history.fingerprint) return StepChange::none;
        con.printf("%s cannot be undone: the analysis is too large to copy\n", history.open_name.c_str());
        forget_all();
        return StepChange::analysis;
    }
    Snapshot& s = *history.before;
    Step step;
    step.name = history.open_name;
    try {
        step.hunks = s.partials == partials ? positional_hunks(s) : aligned_hunks(s);
        RowsOf old_rows = rows_of(s);
        Tails old_tails = tails_of(old_rows);
        if (!same(old_tails, tails_of(table_rows()))) {
            step.has_tails = true;
            step.tails = std::move(old_tails);
        }
    } catch (const std::bad_alloc&) {
        // The table is as the command left it; only the step is lost, and with it the history before it.
        history.before.reset();
        con.printf("%s cannot be undone: out of memory for the undo history\n", history.open_name.c_str());
        forget_all();
        return StepChange::analysis;
    }
    step.globals = s.globals;
    history.before.reset();
    if (step.hunks.empty() && !step.has_tails && same(step.globals, current_globals())) return StepChange::none;
    step.change = changes_analysis(step.hunks, step.globals.ranges) ? StepChange::analysis : StepChange::selection_only;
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
    history.limit_set = false;
    history.warned_full = false;
}
