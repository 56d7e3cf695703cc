// The LISP partial-tracking list reader, in four passes over the file's words.
#include "formats/lisp_reader.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/table.h"
#include "formats/read_checks.h"
#include "formats/side_by_side.h"

namespace {

// Walks the partial blocks after the three header words, the way every pass does, until `target` blocks are
// stored or a block header is not "POINTS". For each block it reads "(", "POINTS" and n; blocks with n < 2 are
// dropped and read past (with `valid`, the validation pass, each drop also lowers the target and the count);
// the others are handed to `stored(k, n, cursor)` with the cursor on the block's first point, which must leave
// the cursor after the block's points. Returns false when the file ends inside a block or a count is negative.
// Where a walk stands between two blocks: the next stored block's number, the place before its opening word,
// and whether that word was already read (the previous block's closing word was a "(").
struct BlockPlace {
    int k = 0;
    TokenPlace at;
    bool have_open = false;
};

template <class Stored>
bool walk_blocks_from(TokenCursor& c, int& target, BlockPlace from, Stored stored, int* valid,
                      std::vector<BlockPlace>* marks = nullptr, std::size_t every = 0) {
    int k = from.k;
    bool have_open = from.have_open;  // the previous block's closing word was already a "("
    std::size_t next_mark = 0;
    while (k < target) {
        if (marks && c.place().byte >= next_mark) {
            marks->push_back({k, c.place(), have_open});
            next_mark = c.place().byte + every;
        }
        if (!have_open) c.next();
        have_open = false;
        std::string_view w = c.next();
        if (c.at_end() || w != "POINTS") return true;
        if (valid) ++*valid;
        int n = to_int(c.next());
        if (n < 0) return false;
        if (n < 2) {
            if (valid) {
                --target;
                --*valid;
            }
            if (!c.skip(3 * static_cast<std::size_t>(n) + 1)) return false;
            continue;
        }
        if (c.remaining() < 3 * static_cast<std::size_t>(n) + 1) return false;
        stored(k, n, c);
        std::string_view close = c.next();
        ++k;
        if (!close.empty() && close[0] == '(') have_open = true;
    }
    return true;
}

template <class Stored>
bool walk_blocks(TokenCursor& c, int& target, Stored stored, int* valid) {
    c.skip(3);
    return walk_blocks_from(c, target, BlockPlace{0, c.place(), false}, stored, valid);
}

// The places the third pass found stretches of about reader_stretch_bytes of blocks to begin, for the import to
// read them side by side (kept for the same words only).
struct BlockPlaces {
    const char* text = nullptr;
    std::size_t words = 0;
    std::vector<BlockPlace> at;
};
BlockPlaces block_places;

// What one stretch of the import found: the extremes of its points and whether all lay within bounds.
struct ImportedBlocks {
    float minfreq = 0, maxfreq = 0, maxamp = 0;
    bool in_bounds = true;
};

// Stores block k's n points from the cursor into parray[k], with the level rules of the format.
void store_block(int k, int n, TokenCursor& cur, ImportedBlocks& out) {
    auto& bps = parray[k];
    for (int j = 0; j < n; ++j) {
        Breakpoint& b = bps[j];
        double t = to_double(cur.next()), fw = to_double(cur.next()), aw = to_double(cur.next());
        // The bounds of the other readers: a level louder than any table may hold (1e30 dB would make its
        // linear amplitude infinite) or a value beyond a file's magnitudes makes the file corrupt.
        if (!within_file_bounds(t) || !within_file_bounds(fw) || !level_in_bounds(aw)) {
            out.in_bounds = false;
            continue;
        }
        b.time = static_cast<float>(t);
        float f = static_cast<float>(fw);
        float a = static_cast<float>(aw);
        if (f < 4) f = 4;
        else if (f > 22050) f = 22050;
        b.freq = f;
        if (f > out.maxfreq) out.maxfreq = f;
        if (f < out.minfreq) out.minfreq = f;
        // The position decides first: the next-to-last point (the first of a two-point partial) is only ever
        // lowered by 18 dB, the last only ever set to -90 dB, the first otherwise by 6 dB.
        if (j == n - 2) {
            if (a > -32) a -= 18;
        } else if (j == n - 1) {
            if (a > -90) a = -90;
        } else if (j == 0) {
            a -= 6;
        }
        b.amp = a;
        if (a > out.maxamp) out.maxamp = a;
        b.phase = j == 0 ? 0.0f : continue_phase(bps[j - 1], b.time);
        b.selected = 0;
    }
}

// Room for the per-partial arrays: the declared count plus the spare entries, but never more than the file can
// hold, since every stored block takes at least ten words.
std::size_t stored_block_room(const TokenStream& ts) {
    std::size_t declared = static_cast<std::size_t>(std::max(partials, 0));
    return std::min(declared, ts.count / 10 + 1) + kSpareEntries;
}

}  // namespace

int visit_ptfile(const TokenStream& ts) {
    TokenCursor c(ts);
    c.skip(2);
    partials = to_int(c.next());
    return 0;
}

int revisit_ptfile(const TokenStream& ts, int* valid) {
    TokenCursor c(ts);
    *valid = 0;
    std::size_t room = stored_block_room(ts);
    if (npoints.size() < room) npoints.resize(room, 0);
    if (xarray.size() < room) xarray.resize(room);
    bool ok = walk_blocks(
        c, partials,
        [&](int k, int n, TokenCursor& cur) {
            npoints[k] = n;
            xarray[k] = XEntry{k, 0};
            cur.skip(3 * static_cast<std::size_t>(n));
        },
        valid);
    if (ok) {
        std::string_view last = c.next();
        if (last == ")") return 0;
    }
    con.line(leaving_ends_program() ? "Error: Analysis file corrupt! Exiting..." : "Error: Analysis file corrupt!");
    return -1;
}

void rescan_ptfile(const TokenStream& ts) {
    TokenCursor c(ts);
    int target = partials;
    block_places = BlockPlaces{ts.bytes.data(), ts.count, {}};
    c.skip(3);
    walk_blocks_from(
        c, target, BlockPlace{0, c.place(), false},
        [&](int k, int n, TokenCursor& cur) {
            npoints[k] = n;
            cur.skip(3 * static_cast<std::size_t>(n));
        },
        nullptr, &block_places.at, std::max<std::size_t>(reader_stretch_bytes, 1));
    c.next();
    con.print("\n");
}

int import_ptfile(const TokenStream& ts) {
    con.printf("Importing %d partials\n", partials);
    TokenCursor c(ts);
    if (partials <= 0) {
        c.skip(3);
        c.next();
        con.print("\n");
        return 0;
    }
    // Stretches of blocks from the places the third pass noted (or all from the start), each read on a thread of
    // its own into its own partials.
    std::vector<BlockPlace> from;
    if (block_places.text == ts.bytes.data() && block_places.words == ts.count && !block_places.at.empty()) {
        from = std::move(block_places.at);
    } else {
        c.skip(3);
        from.push_back(BlockPlace{0, c.place(), false});
    }
    block_places = BlockPlaces{};
    std::vector<ImportedBlocks> parts(from.size(), ImportedBlocks{minfreq, maxfreq, maxamp, true});
    run_side_by_side(static_cast<int>(from.size()), [&](int s) {
        const auto at = static_cast<std::size_t>(s);
        int target = at + 1 < from.size() ? from[at + 1].k : partials;
        TokenCursor sc(ts, from[at].at);
        walk_blocks_from(
            sc, target, from[at], [&](int k, int n, TokenCursor& cur) { store_block(k, n, cur, parts[at]); },
            nullptr);
    });
    bool in_bounds = true;
    for (const auto& part : parts) {
        minfreq = std::min(minfreq, part.minfreq);
        maxfreq = std::max(maxfreq, part.maxfreq);
        maxamp = std::max(maxamp, part.maxamp);
        in_bounds = in_bounds && part.in_bounds;
    }
    con.print("\n");
    return in_bounds ? 0 : -1;
}

void repair_time_order() {
    for (int i = 0; i < partials; ++i) {
        auto& bps = parray[i];
        for (std::size_t j = 0; j + 1 < bps.size(); ++j)
            if (bps[j + 1].time < bps[j].time) {
                std::swap(bps[j].time, bps[j + 1].time);
                con.print("*");
            }
    }
    con.print("\n");
}

int read_lisp_file(const TokenStream& ts) {
    visit_ptfile(ts);
    npoints.assign(stored_block_room(ts), 0);
    xarray.assign(npoints.size(), XEntry{});
    int valid = 0;
    const int declared = partials;
    if (revisit_ptfile(ts, &valid) < 0) return failed_read();
    // Blocks of fewer than two points make no partial; say how many the file declared and the table lacks.
    if (const int short_blocks = declared - partials; short_blocks > 0)
        con.printf("Left out %d partial%s with fewer than two points\n", short_blocks, short_blocks == 1 ? "" : "s");
    if (valid < partials) {
        partials = valid;
        npoints.resize(static_cast<std::size_t>(std::max(partials, 0)));
    }
    if (partials < 0) partials = 0;
    rescan_ptfile(ts);
    parray.assign(static_cast<std::size_t>(partials), {});
    for (int i = 0; i < partials; ++i) parray[i].assign(static_cast<std::size_t>(npoints[i]), Breakpoint{});
    if (import_ptfile(ts) < 0) {
        con.line(leaving_ends_program() ? "Error: Analysis file corrupt! Exiting..." : "Error: Analysis file corrupt!");
        return failed_read();
    }
    repair_time_order();
    return 0;
}

void forget_lisp_reader_state() { block_places = BlockPlaces{}; }
