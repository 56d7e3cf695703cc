// The binary SDIF reader: a scan that picks the stream, then the text reader's passes (points per track,
// import) over the frames of that stream, read straight from the file's bytes.
#include "formats/sdif_binary_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

#include "core/console.h"
#include "core/settings.h"
#include "core/table.h"
#include "formats/detect.h"
#include "formats/read_checks.h"
#include "formats/sdif_binary_format.h"
#include "formats/sdif_reader.h"
#include "formats/whole_file.h"

namespace {

using Byte = unsigned char;

// The linear amplitude of the loudest level a table holds, kMaxLevelDb (400 dB).
constexpr double kMaxFileAmplitude = 1e20;

// ---- chunks, frames and matrices ---------------------------------------------------------------------------

// One chunk after the file header: a frame, or one of the old text chunks (1NVT, 1TYP, 1IDS).
struct Chunk {
    std::uint32_t sig = 0;
    const Byte* body = nullptr;  // the size bytes after the chunk header
    std::size_t size = 0;
    std::size_t at = 0;  // offset of the chunk header in the file
};

struct Bytes {
    const Byte* data;
    std::size_t size;
    std::size_t start;                // first chunk, after the file header
    const MappedFile* map = nullptr;  // the mapping the bytes lie in, whose pages a walk gives back behind it
};

// How far a walk goes before it gives back the pages it has passed: the pages a reading holds at once stay a
// small part of a large file, however many walks run side by side.
constexpr std::size_t kReleaseStep = std::size_t{4} << 20;

std::string sig_text(std::uint32_t sig) {
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i) {
        unsigned char c = static_cast<unsigned char>(sig >> (24 - 8 * i));
        s[static_cast<std::size_t>(i)] = c >= 32 && c < 127 ? static_cast<char>(c) : '?';
    }
    return s;
}

// Calls fn(chunk) for every whole chunk in file order, while it returns true. Returns the offset where a chunk
// runs past the end of the file (the file is cut short), or 0 when the chunks end with the file.
// The pages of a mapped file passed are given back every kReleaseStep bytes and when the walk ends.
template <class Fn>
std::size_t walk_chunks(const Bytes& b, Fn fn) {
    std::size_t pos = b.start, held = 0;
    struct GiveBack {
        const Bytes& b;
        std::size_t& from;
        void upto(std::size_t to) {
            if (b.map) b.map->release(b.data + from, b.data + to);
            from = to;
        }
        ~GiveBack() { upto(b.size); }
    } give_back{b, held};
    while (pos < b.size) {
        if (b.size - pos < kSdifChunkHeader) return pos;
        Chunk c;
        c.sig = get_be32(b.data + pos);
        c.size = get_be32(b.data + pos + 4);
        if (c.size > b.size - pos - kSdifChunkHeader) return pos;
        c.body = b.data + pos + kSdifChunkHeader;
        c.at = pos;
        if (!fn(c)) return 0;
        pos += kSdifChunkHeader + c.size;
        if (pos - held >= kReleaseStep) give_back.upto(pos);
    }
    return 0;
}

bool is_header_sig(std::uint32_t sig) { return sig == kSig1NVT || sig == kSig1TYP || sig == kSig1IDS; }

// The old form of a header chunk holds text ("{ ... }") where a frame holds its time.
bool is_text_chunk(const Chunk& c) {
    if (!is_header_sig(c.sig)) return false;
    if (c.size < kSdifFrameHeader) return true;
    for (std::size_t i = 0; i < c.size; ++i) {
        Byte ch = c.body[i];
        if (ch == '{') return true;
        if (ch != ' ' && ch != '\t' && ch != '\n' && ch != '\r') return false;
    }
    return true;
}

struct FrameHead {
    double time;
    std::uint32_t stream;
    std::uint32_t matrices;
};

FrameHead frame_head(const Chunk& c) {
    return FrameHead{get_be_double(c.body), get_be32(c.body + 8), get_be32(c.body + 12)};
}

struct Matrix {
    std::uint32_t sig, type, rows, cols;
    const Byte* data;
};

// Calls fn(matrix) for each of the frame's matrices; false when a matrix header or its data runs past the
// frame (its data is padded to 8 bytes).
template <class Fn>
bool each_matrix(const Chunk& c, std::uint32_t count, Fn fn) {
    std::size_t pos = kSdifFrameHeader;
    for (std::uint32_t m = 0; m < count; ++m) {
        if (c.size - pos < kSdifMatrixHeader) return false;
        const Byte* h = c.body + pos;
        Matrix mx{get_be32(h), get_be32(h + 4), get_be32(h + 8), get_be32(h + 12), h + kSdifMatrixHeader};
        pos += kSdifMatrixHeader;
        const std::size_t room = c.size - pos;
        const std::uint64_t width = mx.type & 0xff;
        const std::uint64_t cells = static_cast<std::uint64_t>(mx.rows) * mx.cols;  // below 2^64
        if (width && cells > room / width) return false;
        const std::size_t bytes = sdif_padded(static_cast<std::size_t>(cells * width));
        if (bytes > room) return false;
        fn(mx);
        pos += bytes;
    }
    return true;
}

// ---- the scan: which stream to read, and the name tables ---------------------------------------------------

// What the scan finds: the stream and frame type to read, and what the name tables say.
struct Choice {
    std::uint32_t sig = 0;  // 0 when no frame holds anything this reader reads
    std::uint32_t stream = 0;
    std::vector<std::uint32_t> streams;     // distinct streams holding supported frames (the first few)
    std::vector<std::uint32_t> other_sigs;  // distinct other frame types (the first few), for the refusal
    std::string table_name;
    std::string analysis;
    bool ends_treated = false;
    std::size_t cut = 0;  // where the file is cut short, 0 when whole
};

bool is_supported(std::uint32_t sig) {
    return sig == kSig1TRC || sig == kSig1HRM || sig == kSig1FQ0 || sig == kSigRBEP;
}

void note_distinct(std::vector<std::uint32_t>& v, std::uint32_t x) {
    if (v.size() < 8 && std::find(v.begin(), v.end(), x) == v.end()) v.push_back(x);
}

// Name-value text, one "name value" per line ("{", "}" and a closing ';' allowed, as the text form writes it).
void read_names(std::string_view text, Choice& ch) {
    while (!text.empty()) {
        std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\0' || c == '{' || c == '}'; };
        while (!line.empty() && blank(line.front())) line.remove_prefix(1);
        while (!line.empty() && (blank(line.back()) || line.back() == ';')) line.remove_suffix(1);
        std::size_t gap = line.find_first_of(" \t");
        if (gap == std::string_view::npos) continue;
        std::string_view name = line.substr(0, gap), value = line.substr(gap);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        if (name == "TableName" && ch.table_name.empty()) ch.table_name = std::string(value.substr(0, 64));
        if (name == kEndsTreatedName && value == kEndsTreatedValue) ch.ends_treated = true;
        if (name == kAnalysisName && ch.analysis.empty()) ch.analysis = std::string(value.substr(0, 200));
    }
}

void read_name_chunk(const Chunk& c, Choice& ch) {
    if (is_text_chunk(c)) {
        read_names(std::string_view(reinterpret_cast<const char*>(c.body), c.size), ch);
        return;
    }
    each_matrix(c, frame_head(c).matrices, [&](const Matrix& m) {
        if ((m.type & 0xff) != 1) return;
        std::size_t n = static_cast<std::size_t>(m.rows) * m.cols;
        read_names(std::string_view(reinterpret_cast<const char*>(m.data), n), ch);
    });
}

Choice scan(const Bytes& b) {
    Choice ch;
    ch.cut = walk_chunks(b, [&](const Chunk& c) {
        if (c.sig == kSig1NVT) {
            read_name_chunk(c, ch);
            return true;
        }
        if (is_header_sig(c.sig)) return true;
        if (c.size < kSdifFrameHeader) return true;
        if (!is_supported(c.sig)) {
            note_distinct(ch.other_sigs, c.sig);
            return true;
        }
        FrameHead h = frame_head(c);
        if (ch.sig == 0) {
            ch.sig = c.sig;
            ch.stream = h.stream;
        }
        note_distinct(ch.streams, h.stream);
        return true;
    });
    return ch;
}

// ---- the rows of the chosen stream -------------------------------------------------------------------------

// One row of a matrix the passes read, with the time it stands for (the frame's, plus an RBEP time offset).
struct Row {
    double v[6];  // index, frequency, amplitude, phase (tracks); frequency (fundamental)
    double time;
    long frame;   // count of the frames read so far, this one included
    long number;  // count of the rows before it in the walk
};

enum class Next { Go, Stop, Broken };

// How a walk ended: Go when it read every row, and the number of the row it ended at otherwise.
struct WalkEnd {
    Next end = Next::Go;
    long row = 0;
};

// One value of a matrix of W-byte floats.
template <std::size_t W>
double value_at(const Byte* q) {
    if constexpr (W == 4) return get_be_float(q);
    return get_be_double(q);
}

// Walks the rows of the chosen stream's frames of the chosen type: the matrices of that same signature with
// float32 or float64 data, up to row number `rows_before` (excluded). The index (or fundamental) and the time
// of every row are checked to be finite numbers within a file's bounds. Rows for which keep(index) holds go to
// `row`, which says whether to go on; with kFull their other values (frequency, amplitude, phase) are read and
// checked first. A reason is left in `why` when the walk ends Broken, and `cut` receives the offset where the
// file is cut short (0 when it is whole).
template <bool kFull, class Keep, class RowFn>
WalkEnd walk_rows(const Bytes& b, const Choice& ch, long rows_before, std::string& why, std::size_t& cut, Keep keep,
                  RowFn row) {
    const bool fundamental = ch.sig == kSig1FQ0;
    const std::uint32_t min_cols = fundamental ? 1 : 3;
    const std::string sig = sig_text(ch.sig);
    WalkEnd done;
    long frames = 0, number = 0;
    double frame_time = 0;
    auto fail = [&](const char* what) {
        char where[64];
        std::snprintf(where, sizeof where, " in the %s frame at %g s", sig.c_str(), frame_time);
        why = std::string(what) + where;
        done = WalkEnd{Next::Broken, number};
    };
    cut = walk_chunks(b, [&](const Chunk& c) {
        if (c.sig != ch.sig) return true;
        if (c.size < kSdifFrameHeader) {
            why = "File corrupt: a " + sig + " frame too short for its header";
            done = WalkEnd{Next::Broken, number};
            return false;
        }
        const FrameHead h = frame_head(c);
        if (h.stream != ch.stream) return true;
        frame_time = h.time;
        if (!within_file_bounds(h.time)) {
            char what[64];
            std::snprintf(what, sizeof what, "File corrupt: %s frame time %g", sig.c_str(), h.time);
            why = what;
            done = WalkEnd{Next::Broken, number};
            return false;
        }
        ++frames;
        Row r{};
        r.frame = frames;
        bool whole = each_matrix(c, h.matrices, [&](const Matrix& m) {
            if (done.end != Next::Go || m.sig != ch.sig) return;
            if (m.type != kSdifFloat32 && m.type != kSdifFloat64) return;
            if (m.rows == 0) return;
            if (m.cols < min_cols) return fail("File corrupt: too few columns");
            const int take = static_cast<int>(std::min<std::uint32_t>(m.cols, 6));
            const bool offset = ch.sig == kSigRBEP && take >= 6;
            auto rows = [&](auto width) {
                constexpr std::size_t w = decltype(width)::value;
                auto get = [](const Byte* q) { return value_at<w>(q); };
                const Byte* p = m.data;
                const std::size_t stride = w * m.cols;
                for (std::uint32_t i = 0; i < m.rows && done.end == Next::Go; ++i, p += stride, ++number) {
                    if (number >= rows_before) {
                        done = WalkEnd{Next::Stop, number};
                        return;
                    }
                    r.v[0] = get(p);
                    bool fine = within_file_bounds(r.v[0]);
                    if (offset) {
                        r.v[5] = get(p + 5 * w);
                        r.time = h.time + r.v[5];
                        fine = fine && within_file_bounds(r.v[5]) && within_file_bounds(r.time);
                    } else {
                        r.time = h.time;
                    }
                    if (!fine) return fail("File corrupt: a value that is not a number within bounds");
                    if (!keep(r.v[0])) continue;
                    if constexpr (kFull) {
                        if (!fundamental) {
                            r.v[1] = get(p + w);
                            r.v[2] = get(p + 2 * w);
                            r.v[3] = take >= 4 ? get(p + 3 * w) : 0.0;
                            // A level may be as loud as a table holds: the linear amplitude of kMaxLevelDb.
                            if (!(within_file_bounds(r.v[1]) && within_file_bounds(r.v[3]) && std::isfinite(r.v[2]) &&
                                  r.v[2] <= kMaxFileAmplitude))
                                return fail("File corrupt: a value that is not a number within bounds");
                        }
                    }
                    r.number = number;
                    if (Next n = row(r); n != Next::Go) done = WalkEnd{n, number};
                }
            };
            if ((m.type & 0xff) == 4) rows(std::integral_constant<std::size_t, 4>{});
            else rows(std::integral_constant<std::size_t, 8>{});
        });
        if (!whole && done.end == Next::Go) fail("File corrupt: a matrix runs past the end of its frame");
        return done.end == Next::Go;
    });
    return done;
}

constexpr long kAllRows = std::numeric_limits<long>::max();
auto every_row = [](double) { return true; };

// ---- tracks and the fundamental, as the text reader reads them ---------------------------------------------

void say_cut(std::size_t cut) {
    if (cut) con.printf("File cut short: a chunk at byte %zu runs past the end; the frames before it are read\n", cut);
}

int refuse(const std::string& why) {
    con.line(why);
    failed_read();
    return 1;
}

// What one share of the import found: how its walk ended, and the ranges of its breakpoints.
struct Share {
    WalkEnd end;
    std::string why;
    float maxamp = -200;  // dB
    float minfreq = 22050, maxfreq = 0;  // Hz, kept for a file whose ends are treated
};

// Imports the rows of the tracks of the share-th of `shares` runs of partials, up to row `rows_before`, into
// their partials (reserved by the counting pass). Shares touch disjoint partials and nothing else of the
// program's state, so they may run at the same time.
void import_share(const Bytes& b, const Choice& ch, long rows_before, int shift, int shares, int share, Share& out) {
    const int type = ch.sig == kSig1HRM ? kTypeSdifHrm : kTypeSdifTrc;
    const bool as_saved = ch.ends_treated;
    std::size_t cut = 0;
    // Each share takes a run of neighbouring partials, so that no two threads write near the same place.
    const long first = static_cast<long>(partials) * share / shares;
    const long end = static_cast<long>(partials) * (share + 1) / shares;
    auto mine = [&](double index) {
        const long k = static_cast<long>(index) + shift - 1;
        return k >= first && k < end;
    };
    out.end = walk_rows<true>(b, ch, rows_before, out.why, cut, mine, [&](const Row& r) {
        const long k = static_cast<long>(r.v[0]) + shift - 1;
        if (k < 0 || k >= partials) return Next::Stop;  // the passes agree; never so
        auto& pts = parray[static_cast<std::size_t>(k)];
        const float t = static_cast<float>(r.time);
        if (!pts.empty() && t < pts.back().time) return Next::Go;  // left out by the counting pass too
        if (pts.size() >= static_cast<std::size_t>(npoints[static_cast<std::size_t>(k)])) return Next::Stop;
        Breakpoint bp;
        bp.time = t;
        bp.freq = static_cast<float>(r.v[1]);
        bp.amp = static_cast<float>(sdif_level_db(r.v[2]));
        out.maxamp = std::max(out.maxamp, bp.amp);
        const float column = static_cast<float>(r.v[3]);
        if (as_saved) {
            bp.phase = column;
            out.maxfreq = std::max(out.maxfreq, bp.freq);
            out.minfreq = std::min(out.minfreq, bp.freq);
        } else {
            bp.phase = pts.empty() ? 0.0f : sdif_row_phase(type, pts.back(), t, column);
        }
        pts.push_back(bp);
        return Next::Go;
    });
}

// Rows worth a share of the import of their own, and the most shares.
constexpr long kRowsPerShare = 250000;
constexpr unsigned kMostShares = 4;

// The import pass over `rows` rows, in shares on threads of their own when the file is large. Returns the
// share whose walk broke first in the file, if one did.
const Share* import_rows(const Bytes& b, const Choice& ch, long rows, long rows_before, int shift,
                         std::vector<Share>& parts) {
    unsigned shares = static_cast<unsigned>(std::min<long>(rows / kRowsPerShare + 1, kMostShares));
    shares = std::max(1u, std::min(shares, std::thread::hardware_concurrency()));
    parts.assign(shares, Share{});
    std::vector<std::thread> workers;
    std::vector<bool> started(shares, false);
    started[0] = true;
    for (unsigned k = 1; k < shares; ++k) {
        try {
            workers.emplace_back(import_share, std::cref(b), std::cref(ch), rows_before, shift,
                                 static_cast<int>(shares), static_cast<int>(k), std::ref(parts[k]));
            started[k] = true;
        } catch (const std::system_error&) {
            break;  // the shares without a thread are imported here
        }
    }
    import_share(b, ch, rows_before, shift, static_cast<int>(shares), 0, parts[0]);
    for (auto& w : workers) w.join();
    for (unsigned k = 1; k < shares; ++k)
        if (!started[k])
            import_share(b, ch, rows_before, shift, static_cast<int>(shares), static_cast<int>(k), parts[k]);
    const Share* broke = nullptr;
    for (const Share& p : parts)
        if (p.end.end == Next::Broken && (!broke || p.end.row < broke->end.row)) broke = &p;
    return broke;
}

// The rows of our own matrices (see sdif_binary_format.h) in the chosen frames, with their track indices as
// written: breakpoints the 1TRC rows left out, and levels the linear amplitude could not carry.
struct OwnRows {
    struct Placed {
        long index, at;
        Breakpoint bp;
    };
    struct Level {
        long index, at;
        float db;
    };
    std::vector<Placed> placed;
    std::vector<Level> levels;
    long highest = -1;  // the highest track index of a placed breakpoint
};

// Gathers the rows of our own matrices. Returns 0, or 1 after the refusal of a value out of bounds or a track
// index beyond `limit`.
int gather_own_rows(const Bytes& b, const Choice& ch, std::size_t limit, OwnRows& own) {
    const char* broken = nullptr;  // the reason, once a row is found broken
    // A whole number from 0 to 2^31, or -1.
    auto whole = [](double v) {
        return v >= 0 && v <= 2147483647.0 && v == std::trunc(v) ? static_cast<long>(v) : -1L;
    };
    walk_chunks(b, [&](const Chunk& c) {
        if (c.sig != ch.sig || c.size < kSdifFrameHeader) return true;
        const FrameHead h = frame_head(c);
        if (h.stream != ch.stream) return true;
        each_matrix(c, h.matrices, [&](const Matrix& m) {
            const bool bpt = m.sig == kSigXBPT;
            if (broken || (!bpt && m.sig != kSigXLEV) || (m.type != kSdifFloat64 && m.type != kSdifFloat32)) return;
            if (m.cols < (bpt ? kXbptColumns : kXlevColumns)) {
                broken = "File corrupt: too few columns in a matrix beside the 1TRC rows";
                return;
            }
            const std::size_t w = m.type & 0xff;
            auto get = [&](const Byte* row, int col) {
                return w == 8 ? get_be_double(row + 8 * col) : static_cast<double>(get_be_float(row + 4 * col));
            };
            const Byte* p = m.data;
            for (std::uint32_t i = 0; i < m.rows && !broken; ++i, p += w * m.cols) {
                const long index = whole(get(p, 0)), at = whole(get(p, 1));
                if (index > static_cast<long>(limit)) {
                    broken = "File corrupt: a track index is far larger than the file can hold";
                    return;
                }
                bool fine = index >= 0 && at >= 0;
                if (bpt) {
                    const double t = get(p, 2), f = get(p, 3), db = get(p, 4), ph = get(p, 5);
                    fine = fine && within_file_bounds(t) && within_file_bounds(f) && level_in_bounds(db) &&
                           within_file_bounds(ph);
                    Breakpoint bp;
                    bp.time = static_cast<float>(t);
                    bp.freq = static_cast<float>(f);
                    bp.amp = static_cast<float>(db);
                    bp.phase = static_cast<float>(ph);
                    if (fine) {
                        own.placed.push_back(OwnRows::Placed{index, at, bp});
                        own.highest = std::max(own.highest, index);
                    }
                } else {
                    const double db = get(p, 2);
                    fine = fine && level_in_bounds(db);
                    if (fine) own.levels.push_back(OwnRows::Level{index, at, static_cast<float>(db)});
                }
                if (!fine) broken = "File corrupt: a value beside the 1TRC rows that is not a number within bounds";
            }
        });
        return !broken;
    });
    return broken ? refuse(broken) : 0;
}

// Puts our own rows in their places once the 1TRC rows are in: each left-out breakpoint back at its position in
// its partial (one beyond the partial's end, as in a file cut short, follows the rest in order), each exact
// level over the one its linear amplitude gave. Rows of a track number 0 that the 1TRC rows do not number from
// 0 are left out with a line.
void place_own_rows(OwnRows& own, int shift, bool ends_treated) {
    long strays = 0;
    auto partial_of = [&](long index) {
        const long k = index + shift - 1;
        return k >= 0 && k < partials ? k : -1L;
    };
    std::stable_sort(own.placed.begin(), own.placed.end(), [](const OwnRows::Placed& x, const OwnRows::Placed& y) {
        return x.index < y.index || (x.index == y.index && x.at < y.at);
    });
    std::vector<Breakpoint> merged;
    for (std::size_t a = 0; a < own.placed.size();) {
        const long index = own.placed[a].index, k = partial_of(index);
        if (k < 0) {
            for (; a < own.placed.size() && own.placed[a].index == index; ++a) ++strays;
            continue;
        }
        auto& pts = parray[static_cast<std::size_t>(k)];
        merged.clear();
        merged.reserve(pts.size() + own.placed.size() - a);
        std::size_t from = 0;
        for (; a < own.placed.size() && own.placed[a].index == index; ++a) {
            const Breakpoint& bp = own.placed[a].bp;
            while (from < pts.size() && static_cast<long>(merged.size()) < own.placed[a].at)
                merged.push_back(pts[from++]);
            merged.push_back(bp);
            maxamp = std::max(maxamp, bp.amp);
            if (ends_treated) {
                maxfreq = std::max(maxfreq, bp.freq);
                minfreq = std::min(minfreq, bp.freq);
            }
        }
        merged.insert(merged.end(), pts.begin() + static_cast<std::ptrdiff_t>(from), pts.end());
        pts.swap(merged);
        npoints[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(pts.size());
    }
    if (strays) con.printf("Left out %ld point%s of track 0 beside 1TRC rows numbered from 1\n", strays,
                           strays == 1 ? "" : "s");
    for (const OwnRows::Level& l : own.levels) {
        const long k = l.index + shift - 1;
        if (k < 0 || k >= partials) continue;
        auto& pts = parray[static_cast<std::size_t>(k)];
        if (static_cast<std::size_t>(l.at) < pts.size()) pts[static_cast<std::size_t>(l.at)].amp = l.db;
    }
    if (!own.levels.empty()) {
        maxamp = -200;
        for (const auto& pts : parray)
            for (const Breakpoint& bp : pts) maxamp = std::max(maxamp, bp.amp);
    }
}

int read_tracks(const Bytes& b, const Choice& ch) {
    const std::size_t limit = b.size / 4 + kIndexSlack;
    // Per track index as written (slot 0 for index 0): its rows so far and the time of the latest.
    struct Track {
        std::int32_t rows = 0;
        float last = 0;
    };
    std::vector<Track> tracks;
    bool saw_zero = false, too_large = false;
    long highest = -1, dropped = 0, rows = 0;
    std::string why;
    std::size_t cut = 0;
    const WalkEnd end = walk_rows<false>(b, ch, kAllRows, why, cut, every_row, [&](const Row& r) {
        const double index = std::trunc(r.v[0]);
        if (index < 0) return Next::Stop;
        if (index > static_cast<double>(limit)) {
            too_large = true;
            return Next::Broken;
        }
        ++rows;
        const std::size_t k = static_cast<std::size_t>(index);
        if (k >= tracks.size()) tracks.resize(std::max(k + 1, 2 * tracks.size()));
        Track& tr = tracks[k];
        const float t = static_cast<float>(r.time);
        if (tr.rows > 0 && t < tr.last) {
            ++dropped;
            return Next::Go;
        }
        if (k == 0) saw_zero = true;
        highest = std::max(highest, static_cast<long>(k));
        ++tr.rows;
        tr.last = t;
        return Next::Go;
    });
    if (too_large) return refuse("File corrupt: a track index is far larger than the file can hold");
    if (end.end == Next::Broken) return refuse(why);
    OwnRows own;
    if (gather_own_rows(b, ch, limit, own) != 0) return 1;
    // A partial whose every breakpoint lies beside the 1TRC rows is a partial too.
    if (own.highest > highest && (own.highest > 0 || saw_zero)) highest = own.highest;
    // A negative index ends the reading there, keeping the rows before it.
    const long rows_before = end.end == Next::Stop ? end.row : kAllRows;
    say_cut(cut);
    if (dropped) con.printf("Left out %ld points that go back in time within their track\n", dropped);
    const int shift = saw_zero ? 1 : 0;
    if (saw_zero) con.line(kTracksFromZeroLine);
    partials = highest < 0 ? 0 : static_cast<std::int32_t>(highest + shift);  // 0 without a single row
    con.printf("Num. Partials: %d\n", partials);
    std::size_t room = static_cast<std::size_t>(partials) + kSpareEntries;
    npoints.assign(room, 0);
    xarray.assign(room, XEntry{});
    con.line("revisiting SDIF File");
    for (long k = (shift ? 0 : 1); k <= highest && k < static_cast<long>(tracks.size()); ++k)
        npoints[static_cast<std::size_t>(k + shift - 1)] = tracks[static_cast<std::size_t>(k)].rows;
    tracks = {};
    reserve_partials();

    con.line("importing SDIF File");
    std::vector<Share> parts;
    if (const Share* broke = import_rows(b, ch, rows, rows_before, shift, parts)) return refuse(broke->why);
    if (rows_before != kAllRows) con.print("File corrupt: Zero cardinal number");
    for (const Share& p : parts) {
        maxamp = std::max(maxamp, p.maxamp);
        if (ch.ends_treated) {
            maxfreq = std::max(maxfreq, p.maxfreq);
            minfreq = std::min(minfreq, p.minfreq);
        }
    }
    place_own_rows(own, shift, ch.ends_treated);
    check_import_sanity();
    for (int i = 0; i < partials; ++i) xarray[static_cast<std::size_t>(i)] = XEntry{i, 0};
    if (!ch.ends_treated) sdif_end_treatment();
    recompute_all_phase();
    return 0;
}

// The fundamental: one point per frame, the first row's first value, at 0 dB as the text reader gives it.
int read_fundamental(const Bytes& b, const Choice& ch) {
    con.line("Proceeding with f0 SDIF file import");
    partials = 1;
    npoints.assign(1 + kSpareEntries, 0);
    xarray.assign(1 + kSpareEntries, XEntry{});
    con.line("revisiting SDIF File");
    std::string why;
    std::size_t cut = 0;
    long counted = 0, count = 0, dropped = 0;
    float latest = 0;
    const WalkEnd end = walk_rows<false>(b, ch, kAllRows, why, cut, every_row, [&](const Row& r) {
        if (r.frame == counted) return Next::Go;
        counted = r.frame;
        const float t = static_cast<float>(r.time);
        if (count > 0 && t < latest) {
            ++dropped;
            return Next::Go;
        }
        latest = t;
        ++count;
        return Next::Go;
    });
    if (end.end == Next::Broken) return refuse(why);
    say_cut(cut);
    if (dropped) con.printf("Left out %ld points that go back in time within their track\n", dropped);
    npoints[0] = static_cast<std::int32_t>(std::min<long>(count, INT32_MAX));
    con.printf("PARTIAL # %d   %d POINTS\n", 0, npoints[0]);
    reserve_partials();
    auto& pts = parray[0];
    counted = 0;
    walk_rows<false>(b, ch, kAllRows, why, cut, every_row, [&](const Row& r) {
        if (r.frame == counted) return Next::Go;
        counted = r.frame;
        const float t = static_cast<float>(r.time);
        if (!pts.empty() && t < pts.back().time) return Next::Go;
        if (pts.size() >= static_cast<std::size_t>(npoints[0])) return Next::Stop;
        Breakpoint bp;
        bp.time = t;
        bp.freq = static_cast<float>(r.v[0]);
        bp.amp = 0.0f;  // no level in the file: unit amplitude, as the text reader gives it
        bp.phase = pts.empty() ? 0.0f : continue_phase(pts.back(), t);
        if (bp.amp > maxamp) maxamp = bp.amp;
        if (dbp) con.printf("PARRAY[0][%d]: %f  %f  %f\n", static_cast<int>(pts.size()), bp.time, bp.freq, bp.amp);
        pts.push_back(bp);
        return Next::Go;
    });
    if (npoints[0] <= 0) check_import_sanity();
    for (const auto& p : parray)
        for (const Breakpoint& bp : p) {
            if (bp.freq < minfreq) minfreq = bp.freq;
            if (bp.freq > maxfreq) maxfreq = bp.freq;
        }
    recompute_all_phase();
    return 0;
}

std::string analysis_read;  // the name table's analysis name of the last file read

}  // namespace

// ---- entry points ------------------------------------------------------------------------------------------

const std::string& binary_analysis_name() { return analysis_read; }

bool is_binary_sdif(std::string_view bytes) {
    if (bytes.size() < kSdifChunkHeader) return false;
    const Byte* p = reinterpret_cast<const Byte*>(bytes.data());
    // A text file has white space after "SDIF"; a binary header size has zero high bytes.
    return get_be32(p) == kSigSdif && p[4] == 0 && p[5] == 0;
}

namespace {

int read_bytes(std::string_view bytes, const MappedFile* map) {
    const Byte* p = reinterpret_cast<const Byte*>(bytes.data());
    con.line("SDIF");
    analysis_read.clear();
    const std::size_t header = get_be32(p + 4);
    if (header > bytes.size() - kSdifChunkHeader) return refuse("File corrupt: the SDIF header runs past the end");
    const Bytes b{p, bytes.size(), kSdifChunkHeader + header, map};
    const Choice ch = scan(b);
    analysis_read = ch.analysis;
    if (!ch.table_name.empty()) con.line(ch.table_name + ";");
    if (ch.sig == 0) {
        say_cut(ch.cut);
        std::string held;
        for (std::uint32_t s : ch.other_sigs) held += (held.empty() ? "" : ", ") + sig_text(s);
        return refuse("Lumentrove> This SDIF file holds no 1TRC, 1HRM, 1FQ0 or RBEP frames" +
                      (held.empty() ? std::string() : " (its frames: " + held + ")"));
    }
    if (ch.streams.size() > 1)
        con.printf("Reading the %s frames of stream %u, the first of %zu streams with frames to read\n",
                   sig_text(ch.sig).c_str(), ch.stream, ch.streams.size());
    else
        con.printf("Reading the %s frames of stream %u\n", sig_text(ch.sig).c_str(), ch.stream);
    if (ch.ends_treated) con.line("Written by this program: levels and phases are read as saved");
    return ch.sig == kSig1FQ0 ? read_fundamental(b, ch) : read_tracks(b, ch);
}

}  // namespace

int read_sdif_binary(std::string_view bytes) { return read_bytes(bytes, nullptr); }

int read_sdif_binary_file(const std::string& path) {
    // Without blocking: a FIFO without a writer would hold start-up (it is left to the text path to refuse).
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return kNotBinarySdif;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    Byte head[kSdifChunkHeader];
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        ::pread(fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head) ||
        !is_binary_sdif(std::string_view(reinterpret_cast<const char*>(head), sizeof head)))
        return kNotBinarySdif;
    // Mapped, so that the reading holds only the pages it is passing besides the table.
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    MappedFile map;
    if (map.map(fd, size))
        return read_bytes(std::string_view(reinterpret_cast<const char*>(map.data()), map.size()), &map);
    // Else read straight into memory that is not cleared first: every byte the reader sees was read.
    auto bytes = std::make_unique_for_overwrite<Byte[]>(size);
    const std::size_t got = read_whole_file(fd, bytes.get(), size);
    return read_sdif_binary(std::string_view(reinterpret_cast<const char*>(bytes.get()), got));
}
