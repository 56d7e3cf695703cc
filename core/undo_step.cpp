// Undo steps of commands that copy the whole table: the table compared row by row with its copy from before the
// command; and steps of either kind swapped back in.
#include "core/undo_step.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "core/undo_rows.h"

namespace undo {
namespace {

// Moves the breakpoints out to avoid a second copy, which leaves that snapshot row empty. Each row
// may be taken once, and only after its last comparison.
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
        // Opens a new hunk unless row i directly follows the last one. If rows 2, 3 and 7 differ,
        // the hunks are at 2 with count 2 and at 7 with count 1.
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
    // Rows are entered in ascending order, so each list is sorted, which the forward-only cursor
    // below relies on.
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
            // Equal hashes are only a hint; the full comparison decides. A match missed because of
            // the candidate cap makes a hunk larger but not wrong, since the row is then stored as
            // replaced.
            if (!same_row(a, list[k], b, j)) continue;
            matches.emplace_back(list[k], j);
            // Later matches must lie beyond this snapshot row, which keeps both columns of matches
            // ascending.
            next_old = list[k] + 1;
            c = k + 1;
            break;
        }
    }
    // A closing pair just past both ends, so the stretch after the last real match is handled by
    // the same loop.
    matches.emplace_back(a.count, b.count);
    std::vector<Hunk> hunks;
    std::size_t old_from = 0, new_from = 0;
    for (auto [i, j] : matches) {
        // From A B C D E to A C D the matches are (0,0), (2,1), (3,2) and the closing (5,3). That
        // gives two hunks with count 0: at 1 holding B, and at 3 holding E. Neighbouring matches
        // leave both stretches empty and add no hunk.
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

// Whether every patch lies on a row of the table no hunk holds, each field with as many values as the row has
// points.
bool patches_fit(const Step& step, std::size_t count) {
    std::size_t h = 0;
    for (const FieldPatch& p : step.renewals) {
        const std::size_t row = static_cast<std::size_t>(p.row);
        if (p.row < 0 || row >= count) return false;
        for (const auto& f : p.fields)
            if (!f.empty() && f.size() != parray[row].size()) return false;
        while (h < step.hunks.size() &&
               static_cast<std::size_t>(step.hunks[h].at) + static_cast<std::size_t>(step.hunks[h].count) <= row)
            ++h;
        if (h < step.hunks.size() && static_cast<std::size_t>(step.hunks[h].at) <= row &&
            row < static_cast<std::size_t>(step.hunks[h].at) + static_cast<std::size_t>(step.hunks[h].count))
            return false;
    }
    return true;
}

// Swaps each patch's fields with its row's; with `moving`, each patch then names its row as the hunks (not yet
// applied) will have moved it.
void swap_patches(Step& step, bool moving) {
    std::size_t h = 0;
    std::int64_t shift = 0;
    for (FieldPatch& p : step.renewals) {
        auto& pts = parray[static_cast<std::size_t>(p.row)];
        for (std::size_t f = 0; f < kRenewals; ++f)
            for (std::size_t k = 0; k < p.fields[f].size(); ++k) std::swap(field_of(pts[k], f), p.fields[f][k]);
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
// Whole-table steps, and applying either kind.

Snapshot take_snapshot() { return Snapshot{parray, npoints, peval, xarray, current_globals(), partials}; }

bool record_difference(Snapshot& s, Step& step) {
    // Uses up the snapshot: differing rows are moved into the step. The table itself is only read,
    // so running out of memory here leaves it intact.
    step.hunks = s.partials == partials ? positional_hunks(s) : aligned_hunks(s);
    // Still valid after the rows were taken, because tails read only the side arrays.
    Tails old_tails = tails_of(rows_of(s));
    if (!same(old_tails, tails_of(table_rows()))) {
        step.has_tails = true;
        step.tails = std::move(old_tails);
    }
    step.globals = s.globals;
    if (step.hunks.empty() && !step.has_tails && same(step.globals, current_globals())) return false;
    // Has to be settled now, while the hunks hold the old rows and the table the new ones.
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
    for (const FieldPatch& p : s.renewals) n += fields_bytes(p.fields);
    n += tail_bytes(s.tails.npoints) + tail_bytes(s.tails.peval) + tail_bytes(s.tails.xarray);
    return n;
}

// Stands in for a snapshot when none could be made: end_step compares the values from before and
// after, and equal ones count as no change.
std::uint64_t table_fingerprint() {
    Hasher h;
    RowsOf t = table_rows();
    h.add(static_cast<std::int32_t>(t.count));
    // word() takes 32 bits, so bits 17 to 48 of each row hash are used.
    for (std::size_t i = 0; i < t.count; ++i) h.word(static_cast<std::uint32_t>(row_hash(t, i) >> 17));
    Tails tails = tails_of(t);
    h.add(static_cast<std::int32_t>(tails.npoints.size)), h.add(static_cast<std::int32_t>(tails.peval.size));
    h.add(static_cast<std::int32_t>(tails.xarray.size));
    // Offsets are hashed along with the values, so an entry that moves to another spare slot
    // changes the result.
    for (const auto& [i, v] : tails.npoints.set) h.add(static_cast<std::int32_t>(i)), h.add(v);
    for (const auto& [i, e] : tails.peval.set) h.add(static_cast<std::int32_t>(i)), h.add(e);
    for (const auto& [i, x] : tails.xarray.set) h.add(static_cast<std::int32_t>(i)), h.add(x);
    const Globals g = current_globals();
    // The ranges and selection fields are those that same() compares for Globals, again without
    // floorAmp and selecting, so both ways of recording agree on what counts as a change.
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
    // Counts sizes, not capacities, as an estimate of what a fresh copy needs; begin_step weighs
    // it against the limit before taking one.
    std::size_t n = parray.size() * sizeof(std::vector<Breakpoint>) + npoints.size() * sizeof(std::int32_t) +
                    peval.size() * sizeof(PartialEval) + xarray.size() * sizeof(XEntry);
    for (const auto& p : parray) n += p.size() * sizeof(Breakpoint);
    return n;
}
