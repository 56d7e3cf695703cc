// One undo step: the rows of the table a command changed, found by comparing the table with a copy taken before
// it (or with copies of only the rows the command noted before writing them), and the swap that puts a step back
// into the table. The undo history's parts; nothing else uses them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/selection_state.h"
#include "core/table.h"
#include "core/undo_history.h"

namespace undo {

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

// Ranges and selection state; floorAmp and `selecting` are not part of what a step restores.
struct Globals {
    Ranges ranges;
    SelectionState sel;
    std::int32_t cands = 0;
};

// Replaces `count` rows of the table at `at` with `rows` (undo or redo of one change).
struct Hunk {
    std::int32_t at = 0;
    std::int32_t count = 0;
    std::vector<Row> rows;
};

// The renewed fields of a row as they were (see Renewal): an empty vector is a field not kept.
using RenewedFields = std::array<std::vector<float>, kRenewals>;

// Swaps renewed fields of one row outside every hunk: a renewal changes nothing else of a row, so it is kept at a
// sixth of the row's size per field.
struct FieldPatch {
    std::int32_t row = 0;
    RenewedFields fields;
};

struct Step {
    std::string name;
    StepChange change = StepChange::none;
    std::vector<Hunk> hunks;  // ascending, not overlapping
    std::vector<FieldPatch> renewals;  // ascending, each on a row no hunk holds
    bool has_tails = false;   // the tails below replace the table's
    Tails tails;
    Globals globals;
    std::size_t bytes = 0;
};

// The table as it was when the step began.
struct Snapshot {
    std::vector<std::vector<Breakpoint>> parray;
    std::vector<std::int32_t> npoints;
    std::vector<PartialEval> peval;
    std::vector<XEntry> xarray;
    Globals globals;
    std::int32_t partials = 0;
};

// What a step that records only noted rows keeps while its command runs: copies of the rows as they were before
// their first write, the partial count, the side-array tails and the global state of the start. Past the memory
// limit (or when a copy fails) it keeps only a hash of each noted row, enough to tell whether the command
// changed anything.
struct Noted {
    std::int32_t partials = 0;                     // the count when the step began; later rows were appended
    std::vector<std::pair<std::int32_t, Row>> rows;  // noted rows as they were, in the order noted
    std::unordered_set<std::int32_t> seen;         // rows copied
    std::unordered_map<std::int32_t, RenewedFields> renewed;  // rows not copied: their renewed fields as they were
    std::unordered_map<std::int32_t, std::uint64_t> hashes;  // noted rows' hashes, once over (the first kept)
    std::size_t bytes = 0;                         // the copies' bytes
    bool over = false;                             // the copies went over the limit: hashes only
    bool lost = false;                             // not even a hash could be kept: count the step as a change
    bool moved = false;                            // origin below follows the rows (some were removed or moved)
    std::vector<std::int32_t> origin;              // when moved: the start's index of each row, -1 for a new one
    bool reshaped = false;                         // partials were removed or moved in a way noting cannot follow
    bool widened = false;                          // a command that notes nothing ran inside the step
    Tails tails;
    Globals globals;
};

// The start of a noted step (throws std::bad_alloc when memory runs out).
Noted begin_noted();
// Copies row i before its first write unless it is noted already or was appended by the command; past `limit`
// bytes drops every copy for hashes. Never throws: the command is part way through its writes.
void note_row(Noted& n, std::int32_t i, std::size_t limit) noexcept;
// Only the given field of row i's breakpoints is about to be renewed: keeps it unless the row is copied already;
// a row copied later gets it back in its copy. Never throws.
void note_row_renewal(Noted& n, std::int32_t i, Renewal field, std::size_t limit) noexcept;
// Row i is about to leave the table (the later rows move down one place): copies it as note_row does, and
// follows the move. Never throws.
void note_row_removed(Noted& n, std::int32_t i, std::size_t limit) noexcept;
// The same for every row i with gone[i] set, in one pass (gone holds at least `partials` entries).
void note_rows_removed(Noted& n, const std::vector<char>& gone, std::size_t limit) noexcept;
// Row i is about to move to the last place (the later rows move down one place). Never throws.
void note_row_moved_to_end(Noted& n, std::int32_t i) noexcept;
// Like record_difference, comparing only the noted rows (moved out of n): rows the command appended count as
// inserted, and rows it removed or moved as what left their place. Call only when neither over, lost nor
// reshaped; sets reshaped (and returns false) if a row of the start is neither in the table nor noted.
bool record_noted(Noted& n, Step& step);
// Whether the command changed the table or the state (for a step that went over its limit: hashes only).
bool noted_changed(const Noted& n);

// A copy of the table, its side arrays and the global state (throws std::bad_alloc when memory runs out).
Snapshot take_snapshot();
// Fills step with what the table no longer holds as `before` held it, moving those rows out of `before`; sets
// step.change. Returns false (step empty) when the table, its side arrays and the state are as they were.
// Throws std::bad_alloc when memory runs out, the table untouched.
bool record_difference(Snapshot& before, Step& step);
// Puts the step into the table and leaves in it what it replaced, so that it can go the other way. Returns false
// (table untouched) when the step does not fit the table, which happens only if the table changed outside every
// recorded command.
bool apply(Step& step);
// Bytes the step holds.
std::size_t step_bytes(const Step& s);
// A fingerprint of everything a step restores: the too-large path tells with it whether a command changed the
// table without copying it.
std::uint64_t table_fingerprint();

}  // namespace undo
