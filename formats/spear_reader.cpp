// The SPEAR text readers, in three passes each over the file's words: count, validate and count points, import.
#include "formats/spear_reader.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/settings.h"
#include "core/table.h"
#include "formats/read_checks.h"
#include "formats/side_by_side.h"

std::int32_t t_frames = 0;

namespace {

constexpr std::string_view kPartialsFormat = "par-text-partials-format";
constexpr std::string_view kFrameFormat = "par-text-frame-format";
constexpr std::string_view kPartialsColumns[3] = {"time", "frequency", "amplitude"};
constexpr std::string_view kFrameColumns[3] = {"index", "frequency", "amplitude"};

// The words the header walk met, for the second pass's echo.
struct HeaderSeen {
    std::string_view first, second, after_type;
    bool named = false, typed = false;
};

// Skips the format name, "point-type" and the three column names, each only where it is the current word, in
// that order; returns the word after them, which should be "partials-count".
std::string_view walk_header(TokenCursor& c, std::string_view format, const std::string_view (&cols)[3],
                             HeaderSeen* seen = nullptr) {
    HeaderSeen s;
    std::string_view t = c.next();
    s.first = t;
    if (t == format) {
        s.named = true;
        t = c.next();
        s.second = t;
    }
    if (t == "point-type") {
        s.typed = true;
        t = c.next();
        s.after_type = t;
    }
    for (std::string_view col : cols)
        if (t == col) t = c.next();
    if (seen) *seen = s;
    return t;
}

void print_word(const char* fmt, std::string_view w) { con.printf(fmt, shown(w).len, shown(w).data); }

int not_a_number(const TokenCursor& c, std::string_view w) {
    Shown s = shown(w);
    con.printf("Lumentrove > not a number: \"%.*s\" (word %zu)\n", s.len, s.data, c.position());
    return -1;
}

int file_ends_early() {
    con.line("Lumentrove > the file ends before its last partial or frame");
    return -1;
}

// A count the header declares, which must lie between 0 and `bound`; false after "... does not fit the file".
bool count_fits(const char* name, int count, std::size_t bound) {
    if (count >= 0 && static_cast<std::size_t>(count) <= bound) return true;
    con.printf("Lumentrove > %s %d does not fit the file\n", name, count);
    return false;
}

// The two words that open a partial or a frame: a label (the partial's index, the frame's time), shown under
// debug printing, and the point count n. The n points (three words each) and `after` more words must fit the
// rest of the file. Returns 0, or -1 after a one-line reason naming `what` number `i`.
int read_point_count(TokenCursor& c, const char* what, int i, std::size_t after, int& n) {
    std::string_view label = c.next();
    std::string_view count = c.next();
    if (c.at_end()) return file_ends_early();
    if (!read_count(count, n)) return not_a_number(c, count);
    if (dbp) {
        print_word("#%.*s: ", label);
        con.printf("%d\n", n);
    }
    if (n < 0 || static_cast<std::size_t>(n) * 3 + after > c.remaining()) {
        con.printf("Lumentrove > %s %d: %d points do not fit the file\n", what, i, n);
        return -1;
    }
    return 0;
}

// Room for the per-partial arrays: the declared count, bounded by what the file can describe, plus spares.
std::size_t room_for(int declared, std::size_t bound) {
    return std::min(static_cast<std::size_t>(std::max(declared, 0)), bound) + kSpareEntries;
}

// SPEAR writes no partial without points, but a damaged file may hold some: they go the way of empty SDIF
// tracks. Then every partial's load-time index is its position.
void finish_table() {
    bool empty = false;
    for (int i = 0; i < partials; ++i) empty = empty || npoints[i] <= 0;
    if (empty) check_import_sanity();
    xarray.assign(static_cast<std::size_t>(partials) + kSpareEntries, XEntry{});
    for (int i = 0; i < partials; ++i) xarray[i] = XEntry{i, 0};
}

// The frame header's "partials-count" P "frame-count" F "frame-data", after the column names; prints the two
// counts. False when a word is missing.
bool read_frame_counts(TokenCursor& c, int& p, int& f) {
    if (walk_header(c, kFrameFormat, kFrameColumns) != "partials-count") return false;
    p = to_int(c.next());
    con.printf("Partials: %d\n", p);
    if (c.next() != "frame-count") return false;
    f = to_int(c.next());
    con.printf("Frames  : %d\n", f);
    return c.next() == "frame-data";
}

// Where the second pass found the partials of a stretch of about reader_stretch_bytes to begin, for the import
// to read the stretches side by side (kept for the same words only).
struct PartialPlaces {
    const char* text = nullptr;
    std::size_t words = 0;
    std::vector<std::pair<int, TokenPlace>> at;  // (first partial, its place)
};
PartialPlaces places;

// What one stretch of the import found: the extremes of its points, or the first word that is no number.
struct ImportedStretch {
    float minfreq = 24000, maxfreq = 0, maxamp = -120;
    bool failed = false;
    std::string_view word;
    std::size_t position = 0;
};

// Folds the stretches' extremes into the table's, in the file's order; false after the first failure's reason
// line (a stretch that stopped at a count the passes disagree on has none).
bool merge_stretches(const std::vector<ImportedStretch>& parts) {
    for (const auto& part : parts) {
        if (part.failed) {
            if (!part.word.empty()) {
                Shown sh = shown(part.word);
                con.printf("Lumentrove > not a number: \"%.*s\" (word %zu)\n", sh.len, sh.data, part.position);
            }
            return false;
        }
        minfreq = std::min(minfreq, part.minfreq);
        maxfreq = std::max(maxfreq, part.maxfreq);
        maxamp = std::max(maxamp, part.maxamp);
    }
    return true;
}

// Reads partials [from, to) from the cursor, which stands at partial `from`, into parray.
void import_partials(TokenCursor& c, int from, int to, ImportedStretch& out) {
    auto fail = [&](std::string_view w) {
        out.failed = true;
        out.word = w;
        out.position = c.position();
    };
    for (int i = from; i < to; ++i) {
        std::string_view index = c.next();
        std::string_view count = c.next();
        if (dwbg) {
            print_word("#%.*s: ", index);
            print_word("%.*s\n", count);
        }
        c.skip(2);  // start and end time: SPEAR's summary of the points, not needed
        auto& pts = parray[i];
        for (int j = 0; j < npoints[i]; ++j) {
            Breakpoint b;
            std::string_view w = c.next();
            if (!read_real(w, b.time)) return fail(w);
            w = c.next();
            if (!read_real(w, b.freq)) return fail(w);
            float a = 0;
            w = c.next();
            if (!read_real(w, a)) return fail(w);
            if (b.freq < out.minfreq) out.minfreq = b.freq;
            if (b.freq > out.maxfreq) out.maxfreq = b.freq;
            b.amp = static_cast<float>(amp2db(a));
            if (b.amp > out.maxamp) out.maxamp = b.amp;
            // Phase continuation as the points arrive, from 0 at the first.
            if (j > 0) b.phase = continue_phase(pts.back(), b.time);
            pts.push_back(b);
        }
    }
}


// The frame stretches the second pass of a frames file found, with the points each partial has before each.
struct FramePlaces {
    const char* text = nullptr;
    std::size_t words = 0;
    std::vector<std::pair<int, TokenPlace>> at;  // (first frame, its place)
    std::vector<std::int32_t> before;           // per stretch, the partials' points in earlier frames
};
FramePlaces frame_places;

// Reads frames [from, to) from the cursor, which stands at frame `from`; `filled` holds each partial's points so
// far. In place (the partials sized by the counts) each point is written at its index, otherwise appended.
void import_frames(TokenCursor& c, int from, int to, int p, std::vector<int>& filled, bool in_place,
                   ImportedStretch& out) {
    auto fail = [&](std::string_view w) {
        out.failed = true;
        out.word = w;
        out.position = c.position();
    };
    for (int k = from; k < to; ++k) {
        float time = 0;
        std::string_view w = c.next();
        if (!read_real(w, time)) return fail(w);
        int n = to_int(c.next());
        for (int j = 0; j < n; ++j) {
            int i = 0;
            read_count(c.next(), i);  // checked by the second pass
            float freq = 0, a = 0;
            w = c.next();
            if (!read_real(w, freq)) return fail(w);
            w = c.next();
            if (!read_real(w, a)) return fail(w);
            if (i < 0 || i >= p) continue;
            if (dbp) con.printf("PrevPt[%d] = %d\n", i, filled[static_cast<std::size_t>(i)] - 1);
            int b = filled[static_cast<std::size_t>(i)]++;
            if (dbp) con.printf("CurrPt[%d] = %d\n", i, b);
            if (b >= npoints[i]) {  // the passes cannot disagree; stay in bounds
                out.failed = true;
                return;
            }
            Breakpoint& bp = in_place ? parray[i][static_cast<std::size_t>(b)] : parray[i].emplace_back();
            bp = Breakpoint{};
            bp.time = time;
            bp.freq = freq;
            if (freq < out.minfreq) out.minfreq = freq;
            if (freq > out.maxfreq) out.maxfreq = freq;
            bp.amp = static_cast<float>(amp2db(a));
            if (bp.amp > out.maxamp) out.maxamp = bp.amp;
            bp.selected = 0;
            if (dbp) con.printf("[%d][%d]: %f\t%f\t%f\n", i, b, bp.time, bp.freq, bp.amp);
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Partials format

int visit_spearfile(const TokenStream& ts) {
    TokenCursor c(ts);
    if (walk_header(c, kPartialsFormat, kPartialsColumns) != "partials-count") return -1;
    partials = to_int(c.next());
    con.printf("Partials: %d\n", partials);
    return 0;
}

int revisit_spearfile(const TokenStream& ts) {
    TokenCursor c(ts);
    HeaderSeen s;
    std::string_view t = walk_header(c, kPartialsFormat, kPartialsColumns, &s);
    con.line(s.first);
    if (s.named) con.line(s.second);
    if (dbp && s.typed) con.line(s.after_type);
    if (t == "partials-count") {
        int p = to_int(c.next());
        if (dbp) con.printf("Partials: %d ?= %d\n", p, partials);
        if (p != partials) return -1;
        t = c.next();
    }
    if (t != "partials-data") return -1;
    // Every partial takes at least four words: index, count, start and end time.
    if (!count_fits("partials-count", partials, c.remaining() / 4)) return -1;
    places = PartialPlaces{ts.bytes.data(), ts.count, {}};
    std::size_t next_mark = 0;
    for (int i = 0; i < partials; ++i) {
        if (c.place().byte >= next_mark) {
            places.at.emplace_back(i, c.place());
            next_mark = c.place().byte + std::max<std::size_t>(reader_stretch_bytes, 1);
        }
        int n = 0;
        if (read_point_count(c, "partial", i, 2, n) < 0) return -1;  // then start and end time
        npoints[i] = n;
        c.skip(2 + 3 * static_cast<std::size_t>(n));
    }
    return 0;
}

int import_spearfile(const TokenStream& ts) {
    TokenCursor c(ts);
    std::string_view t = walk_header(c, kPartialsFormat, kPartialsColumns);
    if (t == "partials-count") {
        if (to_int(c.next()) != partials) return -1;
        t = c.next();
    }
    if (t != "partials-data") return -1;
    // Stretches of partials from the places the second pass noted (or all from here), each read on a thread of
    // its own into its own partials; the first failure in the file's order is the one reported.
    std::vector<std::pair<int, TokenPlace>> from;
    if (!dwbg && places.text == ts.bytes.data() && places.words == ts.count && !places.at.empty() &&
        places.at.front().first == 0)
        from = places.at;
    else
        from.emplace_back(0, c.place());
    places = PartialPlaces{};
    std::vector<ImportedStretch> parts(from.size());
    run_side_by_side(static_cast<int>(from.size()), [&](int s) {
        int end = s + 1 < static_cast<int>(from.size()) ? from[static_cast<std::size_t>(s) + 1].first : partials;
        TokenCursor sc(ts, from[static_cast<std::size_t>(s)].second);
        import_partials(sc, from[static_cast<std::size_t>(s)].first, end, parts[static_cast<std::size_t>(s)]);
    });
    minfreq = 24000;
    maxfreq = 0;
    maxamp = -120;
    return merge_stretches(parts) ? 4 : -1;
}

int read_spear_partials(const TokenStream& ts) {
    if (visit_spearfile(ts) < 0) {
        con.line("Lumentrove > file sub-type not recognized");
        return failed_read();
    }
    npoints.assign(room_for(partials, ts.count / 4), 0);
    if (revisit_spearfile(ts) < 0) {
        con.line(leaving_ends_program() ? "Lumentrove > SPEAR file corrupt\nExiting" : "Lumentrove > SPEAR file corrupt");
        return failed_read();
    }
    con.line("SPEAR file OK");
    reserve_partials();
    if (import_spearfile(ts) < 0) return failed_read();
    finish_table();
    return 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Frame format

int visit_spearrffile(const TokenStream& ts) {
    TokenCursor c(ts);
    int p = 0, f = 0;
    if (!read_frame_counts(c, p, f)) return -1;
    partials = p;
    t_frames = f;
    return 0;
}

int revisit_spearrffile(const TokenStream& ts) {
    TokenCursor c(ts);
    int p = 0, f = 0;
    if (!read_frame_counts(c, p, f) || p != partials || f != t_frames) return -1;
    // Partials that never sound cost an entry each, so their count is bounded by the file's size plus a slack.
    if (!count_fits("partials-count", p, ts.count + kIndexSlack)) return -1;
    // Every frame takes at least two words: time and count.
    if (!count_fits("frame-count", f, c.remaining() / 2)) return -1;
    // The stretches the import may read side by side, each with the points every partial has before it; as many
    // as a sixteenth of the file's size (or a megabyte) holds.
    frame_places = FramePlaces{ts.bytes.data(), ts.count, {}, {}};
    const std::size_t snapshot = static_cast<std::size_t>(p) * sizeof(std::int32_t) + 1;
    const std::size_t most = std::max<std::size_t>(ts.bytes.size() / 16, std::size_t{1} << 20) / snapshot;
    const std::size_t step = std::max(std::max<std::size_t>(reader_stretch_bytes, 1), ts.bytes.size() / std::max<std::size_t>(most, 1) + 1);
    std::size_t next_mark = 0;
    long outside = 0;  // points of partials the header does not count, which the import leaves out
    for (int k = 0; k < f; ++k) {
        if (c.place().byte >= next_mark && frame_places.at.size() < most) {
            frame_places.at.emplace_back(k, c.place());
            frame_places.before.insert(frame_places.before.end(), npoints.begin(), npoints.begin() + p);
            next_mark = c.place().byte + step;
        }
        int n = 0;
        if (read_point_count(c, "frame", k, 0, n) < 0) return -1;
        for (int j = 0; j < n; ++j) {
            std::string_view index = c.next();
            int i = 0;
            if (!read_count(index, i)) return not_a_number(c, index);
            if (i >= 0 && i < p) ++npoints[i];
            else ++outside;
            c.skip(2);
        }
    }
    if (outside)
        con.printf("Left out %ld point%s whose partial index lies outside partials-count %d\n", outside,
                   outside == 1 ? "" : "s", p);
    return 0;
}

int import_spearrffile(const TokenStream& ts) {
    TokenCursor c(ts);
    int p = 0, f = 0;
    if (!read_frame_counts(c, p, f) || p != partials || f != t_frames) return -1;
    // Stretches of frames from the places the second pass noted, side by side, each partial's points written at
    // the places the counts before the stretch give them; under debug printing (or without those places) one
    // stretch from here, in the file's order.
    FramePlaces from = std::move(frame_places);
    frame_places = FramePlaces{};
    const bool side_by_side = !dbp && from.text == ts.bytes.data() && from.words == ts.count && !from.at.empty() &&
                              from.at.front().first == 0 && from.before.size() == from.at.size() * static_cast<std::size_t>(p);
    if (!side_by_side) {
        from.at.assign(1, {0, c.place()});
        from.before.assign(static_cast<std::size_t>(p), 0);
    }
    const int stretches = static_cast<int>(from.at.size());
    if (side_by_side)
        run_side_by_side(stretches, [&](int s) {
            for (int i = s; i < p; i += stretches) parray[i].resize(static_cast<std::size_t>(npoints[i]));
        });
    std::vector<ImportedStretch> parts(static_cast<std::size_t>(stretches));
    for (auto& part : parts) part.minfreq = minfreq, part.maxfreq = maxfreq, part.maxamp = maxamp;
    run_side_by_side(stretches, [&](int s) {
        const auto at = static_cast<std::size_t>(s);
        const int end = s + 1 < stretches ? from.at[at + 1].first : f;
        TokenCursor sc(ts, from.at[at].second);
        std::vector<int> filled(from.before.begin() + static_cast<std::ptrdiff_t>(at * static_cast<std::size_t>(p)),
                                from.before.begin() + static_cast<std::ptrdiff_t>((at + 1) * static_cast<std::size_t>(p)));
        import_frames(sc, from.at[at].first, end, p, filled, side_by_side, parts[at]);
    });
    if (!merge_stretches(parts)) return -1;
    con.line("\n__________________________________");
    auto phases = [&](int i) {
        auto& pts = parray[i];
        if (pts.size() < 2) return;
        continue_phases(pts);
        if (dbp)
            for (std::size_t j = 0; j < pts.size(); ++j)
                con.printf(j + 1 < pts.size() ? "[%d][%d]: %f %f %f\n" : "[%d][%d]: %f %f %f\n\n", i,
                           static_cast<int>(j), pts[j].time, pts[j].freq, pts[j].phase);
    };
    if (dbp) {
        for (int i = 0; i < partials; ++i) phases(i);
    } else {
        run_side_by_side(stretches, [&](int s) {
            for (int i = s; i < partials; i += stretches) phases(i);
        });
    }
    return 5;
}

int read_spear_frames(const TokenStream& ts) {
    if (visit_spearrffile(ts) < 0) {
        con.line("Lumentrove > file sub-type not recognized");
        return failed_read();
    }
    npoints.assign(room_for(partials, ts.count + kIndexSlack), 0);
    if (revisit_spearrffile(ts) < 0) {
        con.line(leaving_ends_program() ? "Lumentrove > SPEAR frames file corrupt\nExiting"
                                        : "Lumentrove > SPEAR frames file corrupt");
        return failed_read();
    }
    if (dbp)
        for (int i = 0; i < partials; ++i) con.printf("Partial: #%d:\t%d points\n", i, npoints[i]);
    con.line("SPEAR frames file OK");
    reserve_partials();
    if (import_spearrffile(ts) < 0) return failed_read();
    finish_table();
    return 0;
}

void forget_spear_reader_state() {
    places = PartialPlaces{};
    frame_places = FramePlaces{};
    t_frames = 0;
}
