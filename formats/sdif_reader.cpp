// The SDIF text reader, in three passes over the file's words: highest track index, points per track, import;
// the passes over tracks read stretches of the frames side by side.
#include "formats/sdif_reader.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/settings.h"
#include "core/table.h"
#include "formats/detect.h"
#include "formats/read_checks.h"
#include "formats/side_by_side.h"

namespace {

enum class WalkEnd { Done, ZeroIndex, Broken, Reached };

bool ends_walk(std::string_view w) { return w.size() == 4 && (w == "ENDC" || w == "ENDF"); }

// A track index word as to_int reads it (-1 for a word without digits, which ends the reading).
inline int track_index(std::string_view w) {
    int v = 0;
    return read_count(w, v) ? v : -1;
}

// 1 when the file numbers its tracks from 0 (found by the first pass), else 0: added to every index read.
int index_shift = 0;

bool is_float_matrix(std::string_view type) { return type == "0x0004" || type == "0x0008"; }

std::string_view signature_of(int type) {
    return type == kTypeSdifHrm ? "1HRM" : type == kTypeSdifFq0 ? "1FQ0" : "1TRC";
}

// How a walk over frames ended. The reason a broken file gives is kept rather than printed, so that stretches
// read side by side report the first in the file's order.
struct Walked {
    WalkEnd end = WalkEnd::Done;
    const char* what = nullptr;  // the reason (and the word it names) when the file is broken or a value is none
    std::string_view word;
    TokenPlace next;        // Reached: the place before the signature of the frame the walk stopped at
    std::string_view last;  // the last word read
    bool fault(const char* why, std::string_view w) {
        what = why;
        word = w;
        return false;
    }
    void say() const {
        Shown s = shown(word);
        con.printf("File corrupt: %s \"%.*s\"\n", what, s.len, s.data);
    }
};

// A count word of a frame or matrix header: a non-negative number that `room` words can hold `per` times.
bool read_header_count(std::string_view w, std::size_t per, std::size_t room, int& n, Walked& out) {
    if (!read_count(w, n)) return out.fault("count expected, found", w);
    if (n < 0 || static_cast<std::uint64_t>(n) * per > room) return out.fault("count does not fit the file:", w);
    return true;
}

// One row of a matrix: its first (up to four) words; the rest of a wider row is read past.
struct Row {
    std::string_view cell[4];
    int rows, cols;
};

constexpr std::size_t kNoStop = static_cast<std::size_t>(-1);

// Walks the frames of signature `sig` from the cursor, the way all three passes do. Each frame of that
// signature is "sig matrices stream time" followed by its matrices "msig type rows cols" and rows x cols
// values; the matrices whose signature is the frame's and whose values are numbers have their rows handed to
// `row(row, r)` (r = the row's place in its matrix), after `frame(time)` for the frame. Other frames are passed
// over word by word, other matrices by their size. "ENDC" or "ENDF" where a frame, matrix or row begins ends
// the walk, as does the end of the words; `row` returning false ends it with ZeroIndex, `frame` returning
// false or a count that is no number or does not fit the file ends it with Broken. A frame whose signature is
// word `stop_at` or later is left unread (Reached): there the next stretch of the file begins.
template <class Frame, class RowFn>
WalkEnd walk_frames(TokenCursor& c, std::string_view sig, int min_cols, std::size_t stop_at, Walked& out,
                    Frame frame, RowFn row) {
    for (;;) {
        std::string_view t;
        do {
            t = c.next();
            if (c.at_end() || ends_walk(t)) return WalkEnd::Done;
        } while (t != sig);
        if (c.position() - 1 >= stop_at) {
            out.next = TokenPlace{c.place().byte - t.size(), c.position() - 1};
            return WalkEnd::Reached;
        }
        std::string_view count = c.next();
        c.next();  // stream number
        std::string_view time = c.next();
        if (c.at_end() || ends_walk(count) || ends_walk(time)) return WalkEnd::Done;
        int matrices = 0;
        if (!read_header_count(count, 4, c.remaining(), matrices, out)) return WalkEnd::Broken;
        if (!frame(time)) return WalkEnd::Broken;
        for (int m = 0; m < matrices; ++m) {
            std::string_view msig = c.next();
            std::string_view type = c.next();
            std::string_view rows_w = c.next();
            std::string_view cols_w = c.next();
            if (c.at_end() || ends_walk(msig)) return WalkEnd::Done;
            int rows = 0, cols = 0;
            if (!read_header_count(cols_w, 0, 0, cols, out)) return WalkEnd::Broken;
            if (!read_header_count(rows_w, static_cast<std::size_t>(cols), c.remaining(), rows, out))
                return WalkEnd::Broken;
            std::size_t size = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
            if (msig != sig || !is_float_matrix(type) || rows == 0) {
                c.skip(size);
                continue;
            }
            if (cols < min_cols) {
                out.fault("too few columns in matrix", msig);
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

// walk_frames, with how it ended and the last word it read kept in `out`.
template <class Frame, class RowFn>
void walk(TokenCursor& c, std::string_view sig, int min_cols, std::size_t stop_at, Walked& out, Frame frame,
          RowFn row) {
    out.end = walk_frames(c, sig, min_cols, stop_at, out, frame, row);
    out.last = c.last();
}

// Types 1 and 2: the frames begin after "SDFC", which every pass echoes. False when there is none.
bool find_sdfc(TokenCursor& c) {
    for (;;) {
        std::string_view t = c.next();
        if (c.at_end()) return false;
        if (t == "SDFC") break;
    }
    con.line("SDFC");
    return true;
}

auto any_frame = [](std::string_view) { return true; };

// The fundamental has no level in the file: it is given unit amplitude, 0 dB, as a single partial that the
// synthesis normalises anyway.
constexpr float kFundamentalAmp = 0.0f;

// ---------------------------------------------------------------------------------------------------------------
// Stretches. Once the header is read the frames are independent, so the counting pass and the import read the
// frames in stretches side by side. A stretch after the first begins at a frame signature found near its nominal start;
// that is a guess, which the in-order merge checks: the stretch before must end exactly there (its walk stops at
// the first frame at or after that word), otherwise the stretch is read again from where the one before ended.

// Where a stretch begins (a frame signature, or the first word after the header) and the word at which the next
// begins (no stop for the last).
struct Stretch {
    TokenPlace from;
    std::size_t stop_at = kNoStop;
};

// The first place in bytes [lo, hi) where the word `sig` begins a frame header: followed by a word that is not
// a matrix's data type ("0x..."); npos when there is none.
std::size_t frame_start_in(std::string_view bytes, std::size_t lo, std::size_t hi, std::string_view sig) {
    const std::string_view window = bytes.substr(0, std::min(bytes.size(), hi + sig.size()));
    for (std::size_t p = window.find(sig, lo); p != std::string_view::npos && p < hi; p = window.find(sig, p + 1)) {
        std::size_t e = p + sig.size();
        if ((p > 0 && !is_token_space(static_cast<unsigned char>(bytes[p - 1]))) ||
            (e < bytes.size() && !is_token_space(static_cast<unsigned char>(bytes[e]))))
            continue;
        while (e < bytes.size() && is_token_space(static_cast<unsigned char>(bytes[e]))) ++e;
        if (bytes.compare(e, 2, "0x") != 0) return p;
    }
    return std::string_view::npos;
}

// Gives back the mapped pages of bytes [lo, hi) of the file and of a margin on either side: a fault may map a
// block of pages around the word read, so reading a stretch maps some of its neighbours' pages, which they may
// already have given back.
void give_back(const TokenStream& ts, std::size_t lo, std::size_t hi) {
    constexpr std::size_t kMargin = std::size_t{2} << 20;
    const char* b = ts.bytes.data();
    ts.release(b + (lo > kMargin ? lo - kMargin : 0), b + std::min(ts.bytes.size(), hi + kMargin));
}

constexpr std::size_t kMostStretches = std::size_t{1} << 16;

// Cuts the frames from `start` on into stretches of about reader_stretch_bytes (one under debug printing, whose
// lines come in the file's order), each with the exact place of its first word.
std::vector<Stretch> cut_stretches(const TokenStream& ts, TokenPlace start, std::string_view sig) {
    const std::size_t size = ts.bytes.size();
    const std::size_t step = std::max({reader_stretch_bytes, std::size_t{1}, size / kMostStretches + 1});
    const std::size_t pieces = dbp || start.byte >= size ? 1 : (size - start.byte - 1) / step + 1;
    struct Piece {
        std::size_t at = std::string_view::npos, before = 0, words = 0;
    };
    std::vector<Piece> piece(pieces);
    if (pieces > 1)
        run_side_by_side(static_cast<int>(pieces), [&](int s) {
            const std::size_t lo = start.byte + static_cast<std::size_t>(s) * step, hi = std::min(size, lo + step);
            Piece& p = piece[static_cast<std::size_t>(s)];
            if (s > 0) p.at = frame_start_in(ts.bytes, lo, hi, sig);
            const std::size_t at = std::min(p.at, hi);
            p.before = count_words_between(ts, lo, at);
            p.words = p.before + count_words_between(ts, at, hi);
            give_back(ts, lo, hi);
        });
    give_back(ts, 0, size);
    std::vector<Stretch> stretches{Stretch{start, kNoStop}};
    std::size_t words = start.word;
    for (const Piece& p : piece) {
        if (p.at != std::string_view::npos) {
            stretches.back().stop_at = words + p.before;
            stretches.push_back(Stretch{TokenPlace{p.at, words + p.before}, kNoStop});
        }
        words += p.words;
    }
    return stretches;
}

// What the first pass found in a stretch: the rows per track index (from `base` on), the highest index, whether
// 0 occurs, and whether an index too large for the file ended it.
struct CountedStretch {
    Stretch at;
    Walked walk;
    int highest = 0;
    bool saw_zero = false, too_large = false, too_wide = false;
    std::size_t base = 0;
    std::vector<std::int32_t> counts;

    // Counts a row of track `index`; false when the indices of the stretch would spread over more than `most`
    // counts.
    bool add(std::size_t index, std::size_t most) {
        if (counts.empty()) {
            base = index;
            counts.assign(1, 0);
        } else if (index < base) {
            if (base + counts.size() - index > most) return false;
            // Room below for as many again (within the bound, above index 0), so that prepending stays linear.
            const std::size_t grow = std::min({std::max(base - index, counts.size()), base, most - counts.size()});
            counts.insert(counts.begin(), grow, 0);
            base -= grow;
        } else if (index - base >= counts.size()) {
            if (index - base + 1 > most) return false;
            counts.resize(std::min(std::max(index - base + 1, 2 * counts.size()), most), 0);
        }
        ++counts[index - base];
        return true;
    }
};

// The first pass over one stretch: counts its rows per track, with the debug lines of each row.
void count_stretch(const TokenStream& ts, std::string_view sig, CountedStretch& s, std::size_t most) {
    const std::size_t limit = ts.count + kIndexSlack;
    TokenCursor c(ts, s.at.from);
    walk(c, sig, 3, s.at.stop_at, s.walk, any_frame, [&](const Row& r, int i) {
        if (dbp && i == 0) con.printf("NUM = %d\n", r.rows);
        int index = track_index(r.cell[0]);
        if (dbp) con.printf("PART: %d\n", index);
        if (index < 0) return false;
        if (static_cast<std::size_t>(index) > limit) {
            s.too_large = true;
            return false;
        }
        if (!s.add(static_cast<std::size_t>(index), most)) {
            s.too_wide = true;
            return false;
        }
        if (index == 0) s.saw_zero = true;
        s.highest = std::max(s.highest, index);
        return true;
    });
    give_back(ts, s.at.from.byte, c.place().byte);
}

// The counting pass over the frames from `start`: `count(stretch, most)` on the stretches side by side, then
// checked in the file's order. The result ends with the stretch where the walk in order ends.
template <class Count>
std::vector<CountedStretch> count_side_by_side(const TokenStream& ts, TokenPlace start, std::string_view sig,
                                               Count count) {
    std::vector<Stretch> cut = cut_stretches(ts, start, sig);
    std::vector<CountedStretch> parts(cut.size());
    for (std::size_t s = 0; s < cut.size(); ++s) parts[s].at = cut[s];
    // The stretches' counts together take at most a sixteenth of the file's size (or 64 KB each).
    const std::size_t most =
        parts.size() < 2 ? kNoStop : std::max<std::size_t>(std::size_t{1} << 14, ts.bytes.size() / parts.size() / 64);
    run_side_by_side(static_cast<int>(parts.size()),
                     [&](int s) { count(parts[static_cast<std::size_t>(s)], most); });
    give_back(ts, 0, ts.bytes.size());
    TokenPlace expected = start;
    for (std::size_t s = 0; s < parts.size(); ++s) {
        CountedStretch& p = parts[s];
        if (p.at.from.word != expected.word) {
            // The guessed start is no frame of the walk in order: the stretch again from where the walk stands.
            const std::size_t stop_at = p.at.stop_at;
            p = CountedStretch{};
            p.at = Stretch{expected, stop_at};
            count(p, most);
        }
        if (p.too_wide) {
            // Tracks spread too wide for a stretch's counts: the rest of the file as one stretch.
            const TokenPlace from = p.at.from;
            p = CountedStretch{};
            p.at = Stretch{from, kNoStop};
            count(p, kNoStop);
        }
        if (p.walk.end != WalkEnd::Reached) {
            parts.resize(s + 1);
            break;
        }
        expected = p.walk.next;
    }
    return parts;
}

// The counting pass of the fundamental over one stretch: its points (one per frame with a value) in counts[0].
void count_fundamental(const TokenStream& ts, CountedStretch& s) {
    TokenCursor c(ts, s.at.from);
    s.counts.assign(1, 0);
    int frames = 0, counted = -1;
    walk(
        c, "1FQ0", 1, s.at.stop_at, s.walk, [&](std::string_view) { return ++frames, true; },
        [&](const Row&, int) {
            if (counted != frames) ++s.counts[0];  // one point per frame: its first row
            counted = frames;
            return true;
        });
    give_back(ts, s.at.from.byte, c.place().byte);
}

// What the counting pass leaves for the passes after it over the same words: the rows per track (types 1 and 2),
// and the stretches, each with the rows every track has in the stretches before it (where the import writes the
// stretch's rows).
struct Visited {
    const char* text = nullptr;
    std::size_t words = 0;
    int type = 0;
    bool saw_sdfc = false;
    std::vector<std::int32_t> counts;
    std::vector<CountedStretch> stretches;
    bool of(const TokenStream& ts, int t) const { return text == ts.bytes.data() && words == ts.count && type == t; }
};
Visited visited;

// The stretches the counting pass left for an import from `start` (or, without them or under debug printing,
// whose lines come in the file's order, one stretch from there with `slots` counts from 0).
std::vector<CountedStretch> take_stretches(const TokenStream& ts, int type, TokenPlace start, std::size_t slots) {
    std::vector<CountedStretch> parts;
    if (!dbp && visited.of(ts, type) && !visited.stretches.empty() &&
        visited.stretches.front().at.from.word == start.word) {
        parts = std::move(visited.stretches);
    } else {
        parts.resize(1);
        parts[0].at = Stretch{start, kNoStop};
        parts[0].counts.assign(slots, 0);
    }
    visited = Visited{};
    return parts;
}

// What the import of one stretch found: its loudest level, and whether a track index of 0 or below ended it.
struct ImportedStretch {
    Walked walk;
    float maxamp = 0;
    bool zero_index = false;
    std::size_t filled = 0;  // the fundamental: the place of the stretch's next point
};

// Imports one stretch's rows into the places its counts give them; each breakpoint's phase holds the row's
// phase column until the phases are continued along the tracks.
void import_stretch(const TokenStream& ts, int type, CountedStretch& s, ImportedStretch& out) {
    TokenCursor c(ts, s.at.from);
    float time = 0;
    auto value = [&](std::string_view w, float& v) {
        return read_real(w, v) || out.walk.fault("a number was expected, found", w);
    };
    auto frame_time = [&](std::string_view w) {
        if (dbp) con.printf("Common time: %.*s\n", shown(w).len, shown(w).data);
        return value(w, time);
    };
    walk(c, signature_of(type), 3, s.at.stop_at, out.walk, frame_time, [&](const Row& r, int) {
        const int index = track_index(r.cell[0]);
        if (index < 0 || index + index_shift <= 0) {
            out.zero_index = true;
            return false;
        }
        const int k = index + index_shift - 1;
        const std::size_t slot = static_cast<std::size_t>(index) - s.base;
        if (k >= partials || static_cast<std::size_t>(index) < s.base || slot >= s.counts.size()) return false;
        auto& pts = parray[k];
        const auto b = static_cast<std::size_t>(s.counts[slot]++);  // the track's fill count
        if (b >= pts.size()) return false;                           // the passes agree; stay in bounds
        Breakpoint& bp = pts[b];
        bp.time = time;
        float a = 0;
        if (!value(r.cell[1], bp.freq) || !value(r.cell[2], a)) return false;
        bp.amp = static_cast<float>(amp2db(a));
        if (bp.amp > out.maxamp) out.maxamp = bp.amp;
        float column = 0;
        if (b > 0 && type == kTypeSdifTrc && r.cols >= 4 && !value(r.cell[3], column)) return false;
        bp.phase = column;
        return true;
    });
    give_back(ts, s.at.from.byte, c.place().byte);
}

// Imports one stretch of the fundamental's points into the places its count gives them.
void import_fundamental(const TokenStream& ts, CountedStretch& s, ImportedStretch& out) {
    TokenCursor c(ts, s.at.from);
    auto& pts = parray[0];
    int frames = 0, taken = -1;
    float time = 0;
    std::size_t b = static_cast<std::size_t>(s.counts[0]);
    auto value = [&](std::string_view w, float& v) {
        return read_real(w, v) || out.walk.fault("a number was expected, found", w);
    };
    walk(
        c, "1FQ0", 1, s.at.stop_at, out.walk, [&](std::string_view w) { return ++frames, value(w, time); },
        [&](const Row& r, int) {
            if (taken == frames) return true;
            taken = frames;
            if (b >= pts.size()) return false;  // the passes agree
            Breakpoint& bp = pts[b];
            bp.time = time;
            if (!value(r.cell[0], bp.freq)) return false;
            bp.amp = kFundamentalAmp;
            if (bp.amp > out.maxamp) out.maxamp = bp.amp;
            ++b;
            return true;
        });
    out.filled = b;
    give_back(ts, s.at.from.byte, c.place().byte);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// The passes

int visit_sdiffile(const TokenStream& ts, int type) {
    TokenCursor c(ts);
    visited = Visited{};
    index_shift = 0;
    const bool saw_sdfc = find_sdfc(c);
    std::vector<CountedStretch> parts;
    if (saw_sdfc)
        parts = count_side_by_side(ts, c.place(), signature_of(type), [&](CountedStretch& p, std::size_t most) {
            count_stretch(ts, signature_of(type), p, most);
        });
    std::string_view last = c.last();
    if (!parts.empty()) {
        const CountedStretch& end = parts.back();
        if (end.walk.end == WalkEnd::Broken) {
            end.walk.say();
            return -1;
        }
        if (end.too_large) {
            con.line("File corrupt: a track index is far larger than the file can hold");
            return -1;
        }
        if (!end.walk.last.empty()) last = end.walk.last;
    }
    // The rows per track index as written (slot 0 for index 0), and the rows before each stretch.
    int highest = 0;
    bool saw_zero = false;
    std::size_t span = 1;
    for (const auto& p : parts) {
        highest = std::max(highest, p.highest);
        saw_zero = saw_zero || p.saw_zero;
        span = std::max(span, p.base + p.counts.size());
    }
    std::vector<std::int32_t> counts(std::max(span, static_cast<std::size_t>(highest) + 1), 0);
    for (auto& p : parts)
        for (std::size_t i = 0; i < p.counts.size(); ++i) {
            const std::int32_t n = p.counts[i];
            p.counts[i] = counts[p.base + i];
            counts[p.base + i] += n;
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
    visited = Visited{ts.bytes.data(), ts.count, type, saw_sdfc, std::move(counts), std::move(parts)};
    con.line(last);
    return type;
}

int revisit_sdiffile(const TokenStream& ts, int type) {
    con.line("revisiting SDIF File");
    TokenCursor c(ts);
    Walked w;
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
        visited = Visited{};
        std::vector<CountedStretch> parts = count_side_by_side(
            ts, c.place(), "1FQ0", [&](CountedStretch& p, std::size_t) { count_fundamental(ts, p); });
        if (parts.back().walk.end == WalkEnd::Broken) {
            parts.back().walk.say();
            return -1;
        }
        // Each stretch's count becomes the points before it.
        std::int32_t count = 0;
        for (auto& p : parts) count += std::exchange(p.counts[0], count);
        npoints[0] = count;
        visited = Visited{ts.bytes.data(), ts.count, type, false, {}, std::move(parts)};
        return type;
    }
    if (!dbp && visited.of(ts, type) && visited.counts.size() <= npoints.size()) {
        if (visited.saw_sdfc) con.line("SDFC");
        std::copy(visited.counts.begin(), visited.counts.end(), npoints.begin());
        visited.counts = {};
        return type;
    }
    if (!find_sdfc(c)) return type;
    walk(c, signature_of(type), 3, kNoStop, w, any_frame, [&](const Row& r, int) {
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
    if (w.end != WalkEnd::Broken) return type;
    w.say();
    return -1;
}

int import_sdiffile(const TokenStream& ts, int type) {
    TokenCursor c(ts);
    if (type == kTypeSdifFq0) {
        c.skip(2);
        std::vector<CountedStretch> parts = take_stretches(ts, type, c.place(), 1);
        if (parray.empty()) parray.resize(1);
        auto& pts = parray[0];
        pts.resize(static_cast<std::size_t>(std::max(npoints[0], 0)));
        std::vector<ImportedStretch> done(parts.size());
        for (auto& d : done) d.maxamp = maxamp;
        run_side_by_side(static_cast<int>(parts.size()), [&](int s) {
            const auto at = static_cast<std::size_t>(s);
            import_fundamental(ts, parts[at], done[at]);
        });
        give_back(ts, 0, ts.bytes.size());
        // In the file's order: the points up to the first failure, each with its line and its phase.
        const Walked* failed = nullptr;
        std::size_t kept = pts.size();
        for (const auto& d : done) {
            maxamp = std::max(maxamp, d.maxamp);
            if (d.walk.what) {
                failed = &d.walk;
                kept = d.filled;
                break;
            }
            if (d.walk.end != WalkEnd::Reached) break;
        }
        pts.resize(std::min(kept, pts.size()));
        for (std::size_t b = 0; b < pts.size(); ++b) {
            Breakpoint& bp = pts[b];
            bp.phase = b == 0 ? 0.0f : continue_phase(pts[b - 1], bp.time);
            if (dbp) con.printf("PARRAY[0][%d]: %f  %f  %f\n", static_cast<int>(b), bp.time, bp.freq, bp.amp);
        }
        if (!failed) return type;
        failed->say();
        return -1;
    }

    con.line("importing SDIF File");
    if (!find_sdfc(c)) return type;
    // The stretches the first pass found (or one from here, in the file's order), each written on a thread of
    // its own into the places of its rows; the first failure in the file's order is the one reported.
    std::vector<CountedStretch> parts = take_stretches(ts, type, c.place(), static_cast<std::size_t>(partials) + 1);
    const int stretches = static_cast<int>(parts.size());
    if (parray.size() < static_cast<std::size_t>(partials)) parray.resize(static_cast<std::size_t>(partials));
    run_side_by_side(stretches, [&](int s) {
        for (int k = s; k < partials; k += stretches)
            parray[k].resize(static_cast<std::size_t>(std::max(npoints[k], 0)));
    });
    std::vector<ImportedStretch> done(parts.size());
    for (auto& d : done) d.maxamp = maxamp;
    run_side_by_side(stretches, [&](int s) {
        const auto at = static_cast<std::size_t>(s);
        import_stretch(ts, type, parts[at], done[at]);
    });
    give_back(ts, 0, ts.bytes.size());
    for (const auto& d : done) {
        maxamp = std::max(maxamp, d.maxamp);
        if (d.zero_index) {
            con.print("File corrupt: Zero cardinal number");
            break;
        }
        if (d.walk.what) {
            d.walk.say();
            return -1;
        }
        if (d.walk.end != WalkEnd::Reached) break;
    }
    // In order along each track: its phases from 0, each from the one before.
    run_side_by_side(stretches, [&](int s) {
        for (int k = s; k < partials; k += stretches) {
            auto& pts = parray[k];
            if (pts.empty()) continue;
            xarray[k] = XEntry{k, 0};
            pts[0].phase = 0;
            for (std::size_t b = 1; b < pts.size(); ++b)
                pts[b].phase = sdif_row_phase(type, pts[b - 1], pts[b].time, pts[b].phase);
        }
    });
    return type;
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

void forget_sdif_reader_state() {
    visited = Visited{};
    index_shift = 0;
}
