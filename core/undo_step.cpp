// Undo steps: the table compared row by row with its copy from before a command (or with the rows the command
// noted), and steps swapped back in.
#include "core/undo_step.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace undo {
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
// The global state and the size of a step.

template <class T>
std::size_t tail_bytes(const Tail<T>& t) {
    return t.set.capacity() * sizeof(std::pair<std::size_t, T>);
}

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

std::size_t row_bytes(const Row& r) { return sizeof(Row) + r.bps.capacity() * sizeof(Breakpoint); }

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

std::uint64_t hash_of(std::int32_t np, const PartialEval& ev, const XEntry& xa, const std::vector<Breakpoint>& bps) {
    Hasher h;
    h.add(np);
    h.add(ev);
    h.add(xa);
    for (const Breakpoint& b : bps) h.add(b);
    return h.h;
}

std::uint64_t row_hash(const RowsOf& a, std::size_t i) {
    return hash_of(entry(a.np, i), entry(a.ev, i), entry(a.xa, i), a.bps[i]);
}

std::uint64_t row_hash(const Row& r) { return hash_of(r.npoints, r.eval, r.x, r.bps); }

// Row r as it stands at row j of b, bit for bit.
bool same_row(const Row& r, const RowsOf& b, std::size_t j) {
    return r.npoints == entry(b.np, j) && same(r.eval, entry(b.ev, j)) && same(r.x, entry(b.xa, j)) &&
           same(r.bps, b.bps[j]);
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

// Frees the copies of a noted step for the hashes of the rows they held.
void drop_copies(Noted& n) noexcept {
    n.over = true;
    try {
        n.hashes.reserve(n.hashes.size() + n.rows.size());
        for (const auto& [i, r] : n.rows) n.hashes.emplace(i, row_hash(r));
    } catch (const std::bad_alloc&) {
        n.lost = true;
    }
    std::vector<std::pair<std::int32_t, Row>>().swap(n.rows);
    // Kept phases stand for rows that did change; without their copies only "changed" can be told.
    if (!n.phases.empty()) n.lost = true;
    std::unordered_map<std::int32_t, std::vector<float>>().swap(n.phases);
    n.bytes = 0;
}

std::size_t phases_bytes(const std::vector<float>& p) { return sizeof(PhasePatch) + p.capacity() * sizeof(float); }

// The phases of row j of the table.
std::vector<float> phases_of(std::size_t j) {
    const auto& pts = parray[j];
    std::vector<float> p(pts.size());
    for (std::size_t k = 0; k < pts.size(); ++k) p[k] = pts[k].phase;
    return p;
}

bool same_phases(const std::vector<float>& p, std::size_t j) {
    const auto& pts = parray[j];
    if (p.size() != pts.size()) return false;
    for (std::size_t k = 0; k < p.size(); ++k)
        if (!same_bits(p[k], pts[k].phase)) return false;
    return true;
}

void put_phases(std::vector<Breakpoint>& bps, const std::vector<float>& p) {
    for (std::size_t k = 0; k < p.size() && k < bps.size(); ++k) bps[k].phase = p[k];
}

// Whether every patch lies on a row of the table no hunk holds, with as many phases as the row has points.
bool patches_fit(const Step& step, std::size_t count) {
    std::size_t h = 0;
    for (const PhasePatch& p : step.phases) {
        const std::size_t row = static_cast<std::size_t>(p.row);
        if (p.row < 0 || row >= count || parray[row].size() != p.phases.size()) return false;
        while (h < step.hunks.size() &&
               static_cast<std::size_t>(step.hunks[h].at) + static_cast<std::size_t>(step.hunks[h].count) <= row)
            ++h;
        if (h < step.hunks.size() && static_cast<std::size_t>(step.hunks[h].at) <= row &&
            row < static_cast<std::size_t>(step.hunks[h].at) + static_cast<std::size_t>(step.hunks[h].count))
            return false;
    }
    return true;
}

// Swaps each patch's phases with its row's; with `moving`, each patch then names its row as the hunks (not yet
// applied) will have moved it.
void swap_patches(Step& step, bool moving) {
    std::size_t h = 0;
    std::int64_t shift = 0;
    for (PhasePatch& p : step.phases) {
        auto& pts = parray[static_cast<std::size_t>(p.row)];
        for (std::size_t k = 0; k < pts.size(); ++k) std::swap(pts[k].phase, p.phases[k]);
        if (!moving) continue;
        for (; h < step.hunks.size() && step.hunks[h].at <= p.row; ++h)
            shift += static_cast<std::int64_t>(step.hunks[h].rows.size()) - step.hunks[h].count;
        p.row = static_cast<std::int32_t>(p.row + shift);
    }
}

// Swaps the step's rows with the table's in place: every hunk replaces as many rows as it holds and the side
// arrays keep their lengths, so nothing moves but those rows. False (table untouched) when the step is not of
// that kind.
bool swap_in_place(Step& step) {
    if (step.has_tails) return false;
    const std::size_t count = static_cast<std::size_t>(std::max(partials, 0));
    if (npoints.size() < count || peval.size() < count || xarray.size() < count) return false;
    std::size_t end = 0;
    for (const Hunk& h : step.hunks) {
        if (h.at < 0 || static_cast<std::size_t>(h.at) < end || static_cast<std::size_t>(h.count) != h.rows.size() ||
            static_cast<std::size_t>(h.at) + h.rows.size() > count)
            return false;
        end = static_cast<std::size_t>(h.at) + h.rows.size();
    }
    if (!patches_fit(step, count)) return false;
    swap_patches(step, false);
    for (Hunk& h : step.hunks)
        for (std::size_t k = 0; k < h.rows.size(); ++k) {
            const std::size_t i = static_cast<std::size_t>(h.at) + k;
            Row& r = h.rows[k];
            std::swap(parray[i], r.bps);
            std::swap(npoints[i], r.npoints);
            std::swap(peval[i], r.eval);
            std::swap(xarray[i], r.x);
        }
    swap_globals(step.globals);
    grow_side_arrays();
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Steps that copy only the rows their command noted.

Noted begin_noted() {
    Noted n;
    n.partials = std::max(partials, 0);
    n.tails = tails_of(table_rows());
    n.globals = current_globals();
    return n;
}

namespace {

// The start's index of row j of the table, or -1 for a row the command added.
std::int32_t origin_of(const Noted& n, std::size_t j) {
    if (!n.moved) return j < static_cast<std::size_t>(n.partials) ? static_cast<std::int32_t>(j) : -1;
    return j < n.origin.size() ? n.origin[j] : -1;
}

// Brings origin in step with the table's rows (appended rows come from nowhere); throws std::bad_alloc.
void follow_rows(Noted& n) {
    const std::size_t count = static_cast<std::size_t>(std::max(partials, 0));
    if (!n.moved) {
        n.origin.resize(count);
        for (std::size_t j = 0; j < count; ++j) n.origin[j] = origin_of(n, j);
        n.moved = true;
    } else if (n.origin.size() < count) {
        n.origin.resize(count, -1);
    }
}

// A reshaping that could not be followed: the step cannot be recorded.
void lose_track(Noted& n) noexcept {
    n.reshaped = true;
    std::vector<std::int32_t>().swap(n.origin);
}

}  // namespace

void note_row(Noted& n, std::int32_t i, std::size_t limit) noexcept {
    if (i < 0 || i >= partials || n.lost || n.reshaped) return;
    const std::size_t at = static_cast<std::size_t>(i);
    const std::int32_t o = origin_of(n, at);
    if (o < 0) return;  // added by the command: nothing to keep
    try {
        if (n.over) {
            n.hashes.emplace(o, row_hash(table_rows(), at));
            return;
        }
        if (!n.seen.insert(o).second) return;
        Row r{parray[at], entry(npoints, at), entry(peval, at), entry(xarray, at)};
        if (auto kept = n.phases.find(o); kept != n.phases.end()) {
            // Only its phases changed since they were kept: the copy gets them back.
            put_phases(r.bps, kept->second);
            n.bytes -= phases_bytes(kept->second);
            n.phases.erase(kept);
        }
        n.bytes += row_bytes(r);
        n.rows.emplace_back(o, std::move(r));
        if (n.bytes > limit) drop_copies(n);
    } catch (const std::bad_alloc&) {
        drop_copies(n);
        n.lost = true;
    }
}

void note_row_phases(Noted& n, std::int32_t i, std::size_t limit) noexcept {
    if (i < 0 || i >= partials || n.lost || n.reshaped) return;
    const std::size_t at = static_cast<std::size_t>(i);
    const std::int32_t o = origin_of(n, at);
    if (o < 0 || n.seen.count(o) || n.phases.count(o)) return;
    if (n.over) return note_row(n, i, limit);
    try {
        std::vector<float> p = phases_of(at);
        n.bytes += phases_bytes(p);
        n.phases.emplace(o, std::move(p));
        if (n.bytes > limit) drop_copies(n);
    } catch (const std::bad_alloc&) {
        drop_copies(n);
        n.lost = true;
    }
}

void note_row_removed(Noted& n, std::int32_t i, std::size_t limit) noexcept {
    if (i < 0 || i >= partials || n.reshaped) return;
    note_row(n, i, limit);
    try {
        follow_rows(n);
        n.origin.erase(n.origin.begin() + i);
    } catch (const std::bad_alloc&) {
        lose_track(n);
    }
}

void note_rows_removed(Noted& n, const std::vector<char>& gone, std::size_t limit) noexcept {
    if (n.reshaped) return;
    const std::size_t count = std::min(gone.size(), static_cast<std::size_t>(std::max(partials, 0)));
    for (std::size_t j = 0; j < count; ++j)
        if (gone[j]) note_row(n, static_cast<std::int32_t>(j), limit);
    try {
        follow_rows(n);
        std::size_t w = 0;
        for (std::size_t j = 0; j < n.origin.size(); ++j)
            if (j >= count || !gone[j]) n.origin[w++] = n.origin[j];
        n.origin.resize(w);
    } catch (const std::bad_alloc&) {
        lose_track(n);
    }
}

void note_row_moved_to_end(Noted& n, std::int32_t i) noexcept {
    if (i < 0 || i + 1 >= partials || n.reshaped) return;
    try {
        follow_rows(n);
        std::rotate(n.origin.begin() + i, n.origin.begin() + i + 1, n.origin.begin() + partials);
    } catch (const std::bad_alloc&) {
        lose_track(n);
    }
}

namespace {

// The noted copy of the start's row o (sorted by row), or null.
Row* copy_of(std::vector<std::pair<std::int32_t, Row>>& rows, std::int32_t o) {
    auto it = std::lower_bound(rows.begin(), rows.end(), o, [](const auto& r, std::int32_t v) { return r.first < v; });
    return it != rows.end() && it->first == o ? &it->second : nullptr;
}

// Rows kept in place, same count: each noted row that differs becomes part of a hunk.
void positional_noted_hunks(Noted& n, Step& step) {
    RowsOf now = table_rows();
    for (auto& [i, r] : n.rows) {
        const std::size_t at = static_cast<std::size_t>(i);
        if (same_row(r, now, at)) continue;
        if (step.hunks.empty() || step.hunks.back().at + step.hunks.back().count != i)
            step.hunks.push_back(Hunk{i, 0, {}});
        step.hunks.back().count += 1;
        step.hunks.back().rows.push_back(std::move(r));
    }
    if (partials > n.partials) step.hunks.push_back(Hunk{n.partials, partials - n.partials, {}});
    for (auto& [o, p] : n.phases)
        if (!same_phases(p, static_cast<std::size_t>(o))) step.phases.push_back(PhasePatch{o, std::move(p)});
}

// Rows removed, moved or added: the rows of the start that are still in the table, unchanged and in their order,
// stay; every stretch between them becomes one hunk holding the start's rows of that stretch (noted copies, or
// copies of rows that only moved). False when a row of the start is neither in the table nor noted.
bool moved_noted_hunks(Noted& n, Step& step) {
    follow_rows(n);
    RowsOf now = table_rows();
    std::vector<std::pair<std::int32_t, std::int32_t>> kept;  // (start's row, table row), both ascending
    std::int32_t last = -1;
    for (std::size_t j = 0; j < now.count; ++j) {
        const std::int32_t o = n.origin[j];
        if (o <= last) continue;
        const Row* c = copy_of(n.rows, o);
        if (c && !same_row(*c, now, j)) continue;
        kept.emplace_back(o, static_cast<std::int32_t>(j));
        last = o;
        if (auto p = n.phases.find(o); p != n.phases.end() && !same_phases(p->second, j))
            step.phases.push_back(PhasePatch{static_cast<std::int32_t>(j), std::move(p->second)});
    }
    kept.emplace_back(n.partials, static_cast<std::int32_t>(now.count));
    std::vector<std::int32_t> where;  // table row of each of the start's rows, found once when needed
    std::int32_t old_from = 0, new_from = 0;
    for (auto [o, j] : kept) {
        if (o > old_from || j > new_from) {
            Hunk h{new_from, j - new_from, {}};
            h.rows.reserve(static_cast<std::size_t>(o - old_from));
            for (std::int32_t r = old_from; r < o; ++r) {
                if (Row* c = copy_of(n.rows, r)) {
                    h.rows.push_back(std::move(*c));
                    continue;
                }
                if (where.empty()) {
                    where.assign(static_cast<std::size_t>(n.partials), -1);
                    for (std::size_t k = 0; k < now.count; ++k)
                        if (n.origin[k] >= 0) where[static_cast<std::size_t>(n.origin[k])] = static_cast<std::int32_t>(k);
                }
                const std::int32_t at = where[static_cast<std::size_t>(r)];
                if (at < 0) return false;
                const std::size_t a = static_cast<std::size_t>(at);
                h.rows.push_back(Row{parray[a], entry(npoints, a), entry(peval, a), entry(xarray, a)});
                if (auto p = n.phases.find(r); p != n.phases.end()) put_phases(h.rows.back().bps, p->second);
            }
            step.hunks.push_back(std::move(h));
        }
        old_from = o + 1;
        new_from = j + 1;
    }
    return true;
}

}  // namespace

bool record_noted(Noted& n, Step& step) {
    std::sort(n.rows.begin(), n.rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (!n.moved) {
        positional_noted_hunks(n, step);
    } else if (!moved_noted_hunks(n, step)) {
        step.hunks.clear();
        n.reshaped = true;
        return false;
    }
    RowsOf now = table_rows();
    if (!same(n.tails, tails_of(now))) {
        step.has_tails = true;
        step.tails = std::move(n.tails);
    }
    step.globals = n.globals;
    std::sort(step.phases.begin(), step.phases.end(), [](const auto& a, const auto& b) { return a.row < b.row; });
    if (step.hunks.empty() && step.phases.empty() && !step.has_tails && same(step.globals, current_globals()))
        return false;
    step.change = !step.phases.empty() || changes_analysis(step.hunks, step.globals.ranges) ? StepChange::analysis
                                                                                             : StepChange::selection_only;
    return true;
}

bool noted_changed(const Noted& n) {
    if (n.lost || n.reshaped || n.moved || partials != n.partials || !n.phases.empty()) return true;
    RowsOf now = table_rows();
    for (const auto& [i, r] : n.rows)
        if (!same_row(r, now, static_cast<std::size_t>(i))) return true;
    for (const auto& [i, h] : n.hashes)
        if (row_hash(now, static_cast<std::size_t>(i)) != h) return true;
    return !same(n.tails, tails_of(now)) || !same(n.globals, current_globals());
}

// ---------------------------------------------------------------------------------------------------------------
// Whole-table steps, and applying either kind.

Snapshot take_snapshot() { return Snapshot{parray, npoints, peval, xarray, current_globals(), partials}; }

bool record_difference(Snapshot& s, Step& step) {
    step.hunks = s.partials == partials ? positional_hunks(s) : aligned_hunks(s);
    Tails old_tails = tails_of(rows_of(s));
    if (!same(old_tails, tails_of(table_rows()))) {
        step.has_tails = true;
        step.tails = std::move(old_tails);
    }
    step.globals = s.globals;
    if (step.hunks.empty() && !step.has_tails && same(step.globals, current_globals())) return false;
    step.change = changes_analysis(step.hunks, step.globals.ranges) ? StepChange::analysis : StepChange::selection_only;
    return true;
}

bool apply(Step& step) {
    if (swap_in_place(step)) return true;
    const std::size_t count = static_cast<std::size_t>(std::max(partials, 0));
    std::size_t end = 0, grown = count;
    for (const Hunk& h : step.hunks) {
        if (h.at < 0 || h.count < 0 || static_cast<std::size_t>(h.at) < end ||
            static_cast<std::size_t>(h.at) + static_cast<std::size_t>(h.count) > count)
            return false;
        end = static_cast<std::size_t>(h.at + h.count);
        grown = grown - static_cast<std::size_t>(h.count) + h.rows.size();
    }
    if (!patches_fit(step, count)) return false;
    swap_patches(step, true);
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

std::size_t step_bytes(const Step& s) {
    std::size_t n = sizeof(Step) + s.name.capacity() + s.hunks.capacity() * sizeof(Hunk);
    for (const Hunk& h : s.hunks) {
        n += h.rows.capacity() * sizeof(Row);
        for (const Row& r : h.rows) n += row_bytes(r) - sizeof(Row);
    }
    for (const PhasePatch& p : s.phases) n += phases_bytes(p.phases);
    n += tail_bytes(s.tails.npoints) + tail_bytes(s.tails.peval) + tail_bytes(s.tails.xarray);
    return n;
}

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

}  // namespace undo

std::size_t table_bytes() {
    std::size_t n = parray.size() * sizeof(std::vector<Breakpoint>) + npoints.size() * sizeof(std::int32_t) +
                    peval.size() * sizeof(PartialEval) + xarray.size() * sizeof(XEntry);
    for (const auto& p : parray) n += p.size() * sizeof(Breakpoint);
    return n;
}
