// The undo steps' comparisons of the table's records, bit for bit, their hashes, and views of rows in a copy
// of the table and in the table itself: the parts that whole-table and noted steps share.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/undo_step.h"

namespace undo {

// ---------------------------------------------------------------------------------------------------------------
// Bit-exact comparison and hashing of the table's records (fields one by one: the structs have padding).

template <class T>
bool same_bits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

inline bool same(const Breakpoint& a, const Breakpoint& b) {
    return same_bits(a.time, b.time) && same_bits(a.freq, b.freq) && same_bits(a.amp, b.amp) &&
           same_bits(a.phase, b.phase) && same_bits(a.logfreq, b.logfreq) && a.selected == b.selected;
}
inline bool same(const PartialEval& a, const PartialEval& b) {
    return same_bits(a.start, b.start) && same_bits(a.dur, b.dur) && same_bits(a.meanfreq, b.meanfreq) &&
           same_bits(a.reffreq, b.reffreq) && same_bits(a.ratio, b.ratio) && a.selected == b.selected;
}
inline bool same(const XEntry& a, const XEntry& b) { return a.index == b.index && a.zero == b.zero; }
inline bool same(std::int32_t a, std::int32_t b) { return a == b; }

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

inline bool same_ranges(const Ranges& r, const Ranges& s) {
    return same_bits(r.sndstart, s.sndstart) && same_bits(r.sndlen, s.sndlen) && same_bits(r.minfreq, s.minfreq) &&
           same_bits(r.maxfreq, s.maxfreq) && same_bits(r.fspan, s.fspan) && same_bits(r.logmaxfreq, s.logmaxfreq) &&
           same_bits(r.maxamp, s.maxamp) && same_bits(r.minamp, s.minamp) && same_bits(r.meant, s.meant);
}

inline bool same(const Globals& a, const Globals& b) {
    const SelectionState &p = a.sel, &q = b.sel;
    return same_ranges(a.ranges, b.ranges) && p.selected == q.selected && p.sweepSelect == q.sweepSelect &&
           p.directSelect == q.directSelect && p.found == q.found && p.numfound == q.numfound &&
           std::equal(std::begin(p.foundSubscriptions), std::end(p.foundSubscriptions),
                      std::begin(q.foundSubscriptions)) &&
           a.cands == b.cands;
}

inline Globals current_globals() { return Globals{ranges, selection, numbOfCands}; }

// Puts g in place, keeping the current floorAmp and gesture flag; g receives what was there.
inline void swap_globals(Globals& g) {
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

inline std::size_t row_bytes(const Row& r) { return sizeof(Row) + r.bps.capacity() * sizeof(Breakpoint); }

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

inline RowsOf rows_of(const Snapshot& s) {
    return {s.parray, s.npoints, s.peval, s.xarray, static_cast<std::size_t>(std::max(s.partials, 0))};
}
inline RowsOf table_rows() {
    return {parray, npoints, peval, xarray, static_cast<std::size_t>(std::max(partials, 0))};
}

inline bool same_row(const RowsOf& a, std::size_t i, const RowsOf& b, std::size_t j) {
    return entry(a.np, i) == entry(b.np, j) && same(entry(a.ev, i), entry(b.ev, j)) &&
           same(entry(a.xa, i), entry(b.xa, j)) && same(a.bps[i], b.bps[j]);
}

// The same row but perhaps for its selection flags (breakpoint and partial flags).
inline bool same_row_but_flags(const Row& r, const RowsOf& b, std::size_t j) {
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
inline bool changes_analysis(const std::vector<Hunk>& hunks, const Ranges& before) {
    if (!same_ranges(before, ranges)) return true;
    RowsOf now = table_rows();
    for (const Hunk& h : hunks) {
        if (static_cast<std::size_t>(h.count) != h.rows.size()) return true;
        for (std::size_t k = 0; k < h.rows.size(); ++k)
            if (!same_row_but_flags(h.rows[k], now, static_cast<std::size_t>(h.at) + k)) return true;
    }
    return false;
}

inline std::uint64_t hash_of(std::int32_t np, const PartialEval& ev, const XEntry& xa,
                             const std::vector<Breakpoint>& bps) {
    Hasher h;
    h.add(np);
    h.add(ev);
    h.add(xa);
    for (const Breakpoint& b : bps) h.add(b);
    return h.h;
}

inline std::uint64_t row_hash(const RowsOf& a, std::size_t i) {
    return hash_of(entry(a.np, i), entry(a.ev, i), entry(a.xa, i), a.bps[i]);
}

inline std::uint64_t row_hash(const Row& r) { return hash_of(r.npoints, r.eval, r.x, r.bps); }

// Row r as it stands at row j of b, bit for bit.
inline bool same_row(const Row& r, const RowsOf& b, std::size_t j) {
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

inline Tails tails_of(const RowsOf& r) {
    return {tail_of(r.np, r.count), tail_of(r.ev, r.count), tail_of(r.xa, r.count)};
}

template <class T>
bool same(const Tail<T>& a, const Tail<T>& b) {
    if (a.size != b.size || a.set.size() != b.set.size()) return false;
    for (std::size_t i = 0; i < a.set.size(); ++i)
        if (a.set[i].first != b.set[i].first || !same(a.set[i].second, b.set[i].second)) return false;
    return true;
}

inline bool same(const Tails& a, const Tails& b) {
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


inline float& field_of(Breakpoint& b, std::size_t field) {
    return field == static_cast<std::size_t>(Renewal::phase) ? b.phase : b.logfreq;
}

inline std::size_t fields_bytes(const RenewedFields& r) {
    std::size_t n = sizeof(FieldPatch);
    for (const auto& f : r) n += f.capacity() * sizeof(float);
    return n;
}

// One field of row j of the table.
inline std::vector<float> field_values(std::size_t j, std::size_t field) {
    auto& pts = parray[j];
    std::vector<float> v(pts.size());
    for (std::size_t k = 0; k < pts.size(); ++k) v[k] = field_of(pts[k], field);
    return v;
}

// Whether row j of the table holds every kept field as it is kept.
inline bool same_fields(const RenewedFields& r, std::size_t j) {
    auto& pts = parray[j];
    for (std::size_t f = 0; f < kRenewals; ++f) {
        if (r[f].empty()) continue;
        if (r[f].size() != pts.size()) return false;
        for (std::size_t k = 0; k < pts.size(); ++k)
            if (!same_bits(r[f][k], field_of(pts[k], f))) return false;
    }
    return true;
}

inline void put_fields(std::vector<Breakpoint>& bps, const RenewedFields& r) {
    for (std::size_t f = 0; f < kRenewals; ++f)
        for (std::size_t k = 0; k < r[f].size() && k < bps.size(); ++k) field_of(bps[k], f) = r[f][k];
}

}  // namespace undo
