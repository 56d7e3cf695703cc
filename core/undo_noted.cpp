// Undo steps that copy only the rows their command noted: the copies taken before the first write, the rows
// followed through removals and moves, and the hunks they make at the end.
#include "core/undo_step.h"

#include <algorithm>
#include <new>
#include <unordered_map>

#include "core/undo_rows.h"

namespace undo {
namespace {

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
    // Kept fields stand for rows that did change; without their copies only "changed" can be told.
    if (!n.renewed.empty()) n.lost = true;
    std::unordered_map<std::int32_t, RenewedFields>().swap(n.renewed);
    n.bytes = 0;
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
        if (auto kept = n.renewed.find(o); kept != n.renewed.end()) {
            // Only those fields changed since they were kept: the copy gets them back.
            put_fields(r.bps, kept->second);
            n.bytes -= fields_bytes(kept->second);
            n.renewed.erase(kept);
        }
        n.bytes += row_bytes(r);
        n.rows.emplace_back(o, std::move(r));
        if (n.bytes > limit) drop_copies(n);
    } catch (const std::bad_alloc&) {
        drop_copies(n);
        n.lost = true;
    }
}

void note_row_renewal(Noted& n, std::int32_t i, Renewal field, std::size_t limit) noexcept {
    if (i < 0 || i >= partials || n.lost || n.reshaped) return;
    const std::size_t at = static_cast<std::size_t>(i), f = static_cast<std::size_t>(field);
    const std::int32_t o = origin_of(n, at);
    if (o < 0 || n.seen.count(o)) return;
    if (n.over) return note_row(n, i, limit);
    try {
        auto [kept, fresh] = n.renewed.try_emplace(o);
        if (!kept->second[f].empty()) return;
        const std::size_t was = fresh ? 0 : fields_bytes(kept->second);
        kept->second[f] = field_values(at, f);
        n.bytes += fields_bytes(kept->second) - was;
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
    for (auto& [o, r] : n.renewed)
        if (!same_fields(r, static_cast<std::size_t>(o))) step.renewals.push_back(FieldPatch{o, std::move(r)});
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
        if (auto r = n.renewed.find(o); r != n.renewed.end() && !same_fields(r->second, j))
            step.renewals.push_back(FieldPatch{static_cast<std::int32_t>(j), std::move(r->second)});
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
                        if (const std::int32_t from = n.origin[k]; from >= 0)
                            where[static_cast<std::size_t>(from)] = static_cast<std::int32_t>(k);
                }
                const std::int32_t at = where[static_cast<std::size_t>(r)];
                if (at < 0) return false;
                const std::size_t a = static_cast<std::size_t>(at);
                h.rows.push_back(Row{parray[a], entry(npoints, a), entry(peval, a), entry(xarray, a)});
                if (auto f = n.renewed.find(r); f != n.renewed.end()) put_fields(h.rows.back().bps, f->second);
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
    std::sort(step.renewals.begin(), step.renewals.end(), [](const auto& a, const auto& b) { return a.row < b.row; });
    if (step.hunks.empty() && step.renewals.empty() && !step.has_tails && same(step.globals, current_globals()))
        return false;
    const bool analysis = !step.renewals.empty() || changes_analysis(step.hunks, step.globals.ranges);
    step.change = analysis ? StepChange::analysis : StepChange::selection_only;
    return true;
}

bool noted_changed(const Noted& n) {
    if (n.lost || n.reshaped || n.moved || partials != n.partials || !n.renewed.empty()) return true;
    RowsOf now = table_rows();
    for (const auto& [i, r] : n.rows)
        if (!same_row(r, now, static_cast<std::size_t>(i))) return true;
    for (const auto& [i, h] : n.hashes)
        if (row_hash(now, static_cast<std::size_t>(i)) != h) return true;
    return !same(n.tails, tails_of(now)) || !same(n.globals, current_globals());
}

}  // namespace undo
