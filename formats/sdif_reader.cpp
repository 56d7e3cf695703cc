// The SDIF text reader, in three passes over the file's words: highest track index, points per track, import.
#include "formats/sdif_reader.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/console.h"
#include "core/settings.h"
#include "core/table.h"
#include "formats/detect.h"
#include "formats/read_checks.h"

namespace {

enum class WalkEnd { Done, ZeroIndex, Broken };

bool ends_walk(std::string_view w) { return w.size() == 4 && (w == "ENDC" || w == "ENDF"); }

// A track index word as to_int reads it (-1 for a word without digits, which ends the reading).
inline int track_index(std::string_view w) {
    int v = 0;
    return read_count(w, v) ? v : -1;
}

// 1 when the file numbers its tracks from 0 (found by the first pass), else 0: added to every index read.
int index_shift = 0;

// The first pass's counts per track, kept for the second pass over the same words, which would only repeat the
// walk (unless it has debug lines to print).
struct VisitedCounts {
    const char* text = nullptr;
    std::size_t words = 0;
    int type = 0;
    bool saw_sdfc = false;
    std::vector<std::int32_t> counts;
};
VisitedCounts visited;

bool is_float_matrix(std::string_view type) { return type == "0x0004" || type == "0x0008"; }

std::string_view signature_of(int type) {
    return type == kTypeSdifHrm ? "1HRM" : type == kTypeSdifFq0 ? "1FQ0" : "1TRC";
}

bool broken(const char* what, std::string_view w) {
    Shown s = shown(w);
    con.printf("File corrupt: %s \"%.*s\"\n", what, s.len, s.data);
    return false;
}

// A count word of a frame or matrix header: a non-negative number that `room` words can hold `per` times.
bool read_header_count(std::string_view w, std::size_t per, std::size_t room, int& n) {
    if (!read_count(w, n)) return broken("count expected, found", w);
    if (n < 0 || static_cast<std::uint64_t>(n) * per > room) return broken("count does not fit the file:", w);
    return true;
}

// One row of a matrix: its first (up to four) words; the rest of a wider row is read past.
struct Row {
    std::string_view cell[4];
    int rows, cols;
};

// Walks the frames of signature `sig` from the cursor, the way all three passes do. Each frame of that
// signature is "sig matrices stream time" followed by its matrices "msig type rows cols" and rows x cols
// values; the matrices whose signature is the frame's and whose values are numbers have their rows handed to
// `row(row, r)` (r = the row's place in its matrix), after `frame(time)` for the frame. Other frames are passed
// over word by word, other matrices by their size. "ENDC" or "ENDF" where a frame, matrix or row begins ends
// the walk, as does the end of the words; `row` returning false ends it with ZeroIndex, `frame` returning
// false or a count that is no number or does not fit the file ends it with Broken (after a one-line reason).
template <class Frame, class RowFn>
WalkEnd walk_frames(TokenCursor& c, std::string_view sig, int min_cols, Frame frame, RowFn row) {
    for (;;) {
        std::string_view t;
        do {
            t = c.next();
            if (c.at_end() || ends_walk(t)) return WalkEnd::Done;
        } while (t != sig);
        std::string_view count = c.next();
        c.next();  // stream number
        std::string_view time = c.next();
        if (c.at_end() || ends_walk(count) || ends_walk(time)) return WalkEnd::Done;
        int matrices = 0;
        if (!read_header_count(count, 4, c.remaining(), matrices)) return WalkEnd::Broken;
        if (!frame(time)) return WalkEnd::Broken;
        for (int m = 0; m < matrices; ++m) {
            std::string_view msig = c.next();
            std::string_view type = c.next();
            std::string_view rows_w = c.next();
            std::string_view cols_w = c.next();
            if (c.at_end() || ends_walk(msig)) return WalkEnd::Done;
            int rows = 0, cols = 0;
            if (!read_header_count(cols_w, 0, 0, cols)) return WalkEnd::Broken;
            if (!read_header_count(rows_w, static_cast<std::size_t>(cols), c.remaining(), rows))
                return WalkEnd::Broken;
            std::size_t size = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
            if (msig != sig || !is_float_matrix(type) || rows == 0) {
                c.skip(size);
                continue;
            }
            if (cols < min_cols) {
                broken("too few columns in matrix", msig);
                return WalkEnd::Broken;
            }
            Row r;
            r.rows = rows;
            r.cols = cols;
            int used = std::min(cols, 4);
            for (int i = 0; i < rows; ++i) {
                for (int k = 0; k < used; ++k) {
                    r.cell[k] = c.next();
                    if (ends_walk(r.cell[k])) return WalkEnd::Done;
                }
                c.skip(static_cast<std::size_t>(cols - used));
                if (!row(r, i)) return WalkEnd::ZeroIndex;
            }
        }
    }
}

// Types 1 and 2: the walk starts after "SDFC", which every pass echoes.
template <class Frame, class RowFn>
WalkEnd walk_tracks(TokenCursor& c, int type, Frame frame, RowFn row, bool* saw_sdfc = nullptr) {
    for (;;) {
        std::string_view t = c.next();
        if (c.at_end()) return WalkEnd::Done;
        if (t == "SDFC") break;
    }
    con.line("SDFC");
    if (saw_sdfc) *saw_sdfc = true;
    return walk_frames(c, signature_of(type), 3, frame, row);
}

auto any_frame = [](std::string_view) { return true; };

// The fundamental has no level in the file: it is given unit amplitude, 0 dB, as a single partial that the
// synthesis normalises anyway.
constexpr float kFundamentalAmp = 0.0f;

}  // namespace

int visit_sdiffile(const TokenStream& ts, int type) {
    TokenCursor c(ts);
    int highest = 0;
    std::size_t limit = ts.count + kIndexSlack;
    bool too_large = false, saw_zero = false;
    visited = VisitedCounts{};
    index_shift = 0;
    std::vector<std::int32_t> counts;  // rows per track index as written (slot 0 for index 0)
    bool saw_sdfc = false;
    WalkEnd end = walk_tracks(c, type, any_frame, [&](const Row& r, int i) {
        if (dbp && i == 0) con.printf("NUM = %d\n", r.rows);
        int index = track_index(r.cell[0]);
        if (dbp) con.printf("PART: %d\n", index);
        if (index < 0) return false;
        if (static_cast<std::size_t>(index) > limit) {
            too_large = true;
            return false;
        }
        if (index == 0) saw_zero = true;
        highest = std::max(highest, index);
        if (static_cast<std::size_t>(index) >= counts.size())
            counts.resize(std::max(static_cast<std::size_t>(index) + 1, 2 * counts.size()), 0);
        ++counts[index];
        return true;
    }, &saw_sdfc);
    if (end == WalkEnd::Broken) return -1;
    if (too_large) {
        con.line("File corrupt: a track index is far larger than the file can hold");
        return -1;
    }
    counts.resize(static_cast<std::size_t>(highest) + 1);
    if (saw_zero) {
        // Track numbers are identifiers: a file numbering them from 0 has each read as the next number.
        index_shift = 1;
        partials = highest + 1;
        con.line(kTracksFromZeroLine);
    } else {
        partials = highest;
        counts.erase(counts.begin());
    }
    visited = VisitedCounts{ts.bytes.data(), ts.count, type, saw_sdfc, std::move(counts)};
    con.line(c.last());
    return type;
}

int revisit_sdiffile(const TokenStream& ts, int type) {
    con.line("revisiting SDIF File");
    TokenCursor c(ts);
    if (type == kTypeSdifFq0) {
        con.line(c.next());
        c.next();
        std::string_view third = c.next();
        if (third != "1FQ0") {
            con.line(third);
            return -1;
        }
        c.rewind();
        c.skip(2);
        int count = 0, frames = 0, counted = -1;
        WalkEnd end = walk_frames(
            c, "1FQ0", 1, [&](std::string_view) { return ++frames, true; },
            [&](const Row&, int) {
                if (counted != frames) ++count;  // one point per frame: its first row
                counted = frames;
                return true;
            });
        if (end == WalkEnd::Broken) return -1;
        npoints[0] = count;
        return type;
    }
    if (!dbp && visited.text == ts.bytes.data() && visited.words == ts.count && visited.type == type &&
        visited.counts.size() <= npoints.size()) {
        if (visited.saw_sdfc) con.line("SDFC");
        std::copy(visited.counts.begin(), visited.counts.end(), npoints.begin());
        visited = VisitedCounts{};
        return type;
    }
    WalkEnd end = walk_tracks(c, type, any_frame, [&](const Row& r, int) {
        int index = track_index(r.cell[0]);
        if (index < 0 || index + index_shift <= 0) return false;
        index += index_shift;
        if (dbp) {
            con.printf("PARTIAL #%d:\t", index);
            con.printf(" freq=%f\t ", to_double(r.cell[1]));
            con.printf(" amp=%f \n", to_double(r.cell[2]));
        }
        ++npoints[index - 1];
        return true;
    });
    return end == WalkEnd::Broken ? -1 : type;
}

int import_sdiffile(const TokenStream& ts, int type) {
    TokenCursor c(ts);
    float time = 0;
    bool bad = false;
    auto frame_time = [&](std::string_view w) {
        if (dbp && type != kTypeSdifFq0) con.printf("Common time: %.*s\n", shown(w).len, shown(w).data);
        if (read_real(w, time)) return true;
        broken("a number was expected, found", w);
        return false;
    };
    auto value = [&](std::string_view w, float& out) {
        if (read_real(w, out)) return true;
        broken("a number was expected, found", w);
        bad = true;
        return false;
    };

    if (type == kTypeSdifFq0) {
        c.skip(2);
        auto& pts = parray[0];
        int frames = 0, taken = -1;
        WalkEnd end = walk_frames(
            c, "1FQ0", 1, [&](std::string_view w) { return ++frames, frame_time(w); },
            [&](const Row& r, int) {
                if (taken == frames) return true;
                taken = frames;
                if (pts.size() >= static_cast<std::size_t>(npoints[0])) return false;  // the passes agree
                Breakpoint bp;
                bp.time = time;
                if (!value(r.cell[0], bp.freq)) return false;
                bp.amp = kFundamentalAmp;
                bp.phase = pts.empty() ? 0.0f : continue_phase(pts.back(), time);
                if (bp.amp > maxamp) maxamp = bp.amp;
                con.printf("PARRAY[0][%d]: %f  %f  %f\n", static_cast<int>(pts.size()), bp.time, bp.freq, bp.amp);
                pts.push_back(bp);
                return true;
            });
        return end == WalkEnd::Broken || bad ? -1 : type;
    }

    con.line("importing SDIF File");
    WalkEnd end = walk_tracks(c, type, frame_time, [&](const Row& r, int) {
        int index = track_index(r.cell[0]);
        if (index < 0 || index + index_shift <= 0) {
            con.print("File corrupt: Zero cardinal number");
            return false;
        }
        int k = index + index_shift - 1;
        if (k >= partials || parray[k].size() >= static_cast<std::size_t>(npoints[k])) return false;  // agree
        xarray[k] = XEntry{k, 0};
        auto& pts = parray[k];
        std::size_t b = pts.size();  // the track's fill count
        Breakpoint bp;
        bp.time = time;
        float a = 0;
        if (!value(r.cell[1], bp.freq) || !value(r.cell[2], a)) return false;
        bp.amp = static_cast<float>(amp2db(a));
        if (bp.amp > maxamp) maxamp = bp.amp;
        float column = 0;
        if (b > 0 && type == kTypeSdifTrc && r.cols >= 4 && !value(r.cell[3], column)) return false;
        bp.phase = b == 0 ? 0.0f : sdif_row_phase(type, pts.back(), time, column);
        pts.push_back(bp);
        return true;
    });
    return end == WalkEnd::Broken || bad ? -1 : type;
}

float sdif_row_phase(int type, const Breakpoint& prev, float time, float column) {
    if (type != kTypeSdifTrc) return continue_phase(prev, time);
    // The row's own phase (radians) is added to the elapsed cycles as it stands.
    float whole;
    float m = std::modf((time - prev.time) * prev.freq, &whole);
    float x = m + column;
    float p = static_cast<float>(prev.phase / kTwoPi + x);
    if (p >= 1.0f) p -= 1.0f;
    return static_cast<float>(p * kTwoPi);
}

void sdif_end_treatment() {
    for (int i = 0; i < partials; ++i) {
        auto& pts = parray[i];
        int n = static_cast<int>(pts.size());
        for (int j = 0; j < n; ++j) {
            Breakpoint& b = pts[j];
            if (b.freq < 4) b.freq = 4;
            else if (b.freq > 22050) b.freq = 22050;
            if (b.freq > maxfreq) maxfreq = b.freq;
            if (b.freq < minfreq) minfreq = b.freq;
            // Position and level together, in this order: a next-to-last point already at -64 dB or below, or
            // a last point already silent, is left to the first point's rule (the first of a short track).
            if (j == n - 2 && b.amp > -64) b.amp -= 36;
            else if (j == n - 1 && b.amp > -140) b.amp = -140;
            else if (j == 0) b.amp -= 6;
        }
    }
}

int read_sdif_tracks(const TokenStream& ts, int type) {
    if (visit_sdiffile(ts, type) < 0) return failed_read();
    con.printf("Num. Partials: %d\n", partials);
    std::size_t room = static_cast<std::size_t>(partials) + kSpareEntries;
    npoints.assign(room, 0);
    xarray.assign(room, XEntry{});
    if (revisit_sdiffile(ts, type) < 0) return failed_read();
    reserve_partials();
    if (import_sdiffile(ts, type) < 0) return failed_read();
    check_import_sanity();
    // Load-time indices follow the compacted table.
    for (int i = 0; i < partials; ++i) xarray[i] = XEntry{i, 0};
    sdif_end_treatment();
    recompute_all_phase();
    return 0;
}

int read_sdif_fundamental(const TokenStream& ts) {
    partials = 1;
    npoints.assign(1 + kSpareEntries, 0);
    xarray.assign(1 + kSpareEntries, XEntry{});
    if (revisit_sdiffile(ts, kTypeSdifFq0) < 0) return failed_read();
    con.printf("PARTIAL # %d   %d POINTS\n", 0, npoints[0]);
    reserve_partials();
    if (import_sdiffile(ts, kTypeSdifFq0) < 0) return failed_read();
    if (npoints[0] <= 0) check_import_sanity();  // a file without a single fundamental value
    for (int i = 0; i < partials; ++i)
        for (const auto& b : parray[i]) {
            if (b.freq < minfreq) minfreq = b.freq;
            if (b.freq > maxfreq) maxfreq = b.freq;
        }
    recompute_all_phase();
    return 0;
}
