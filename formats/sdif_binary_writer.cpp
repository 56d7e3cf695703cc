// The binary SDIF writer and the Binary exports.
#include "formats/sdif_binary_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "core/console.h"
#include "core/settings.h"
#include "core/table.h"
#include "formats/sdif_binary_format.h"
#include "formats/sdif_binary_reader.h"
#include "formats/selection_runs.h"

namespace {

// Every block below follows one pattern: ask for its full size with room, fill it through the
// returned pointer, then pass the pointer just past the last byte to advance.
unsigned char* room(ExportFile& out, std::size_t n) { return reinterpret_cast<unsigned char*>(out.room(n)); }
void advance(ExportFile& out, unsigned char* end) { out.advance(reinterpret_cast<char*>(end)); }

unsigned char* put_sig(unsigned char* p, std::uint32_t sig) { return put_be32(p, sig); }

void put_file_header(ExportFile& out) {
    unsigned char* p = room(out, 16);
    p = put_sig(p, kSigSdif);
    // The size counts only what follows it: two 4-byte version words, so 8 of the 16 bytes.
    p = put_be32(p, 8);
    p = put_be32(p, kSdifVersion);
    p = put_be32(p, 1);  // version of the standard types
    advance(out, p);
}

// A name value without the characters that separate entries.
std::string entry_value(std::string_view v) {
    // The cut to 200 bytes comes first, and an empty name becomes a fixed word, so the entry has a
    // value after its tab.
    std::string s(v.substr(0, 200));
    for (char& c : s)
        if (c == '\n' || c == '\r' || c == '\t' || c == ';' || c == '\0') c = ' ';
    return s.empty() ? std::string("untitled") : s;
}

// The name table as a frame of one text matrix, the form the SDIF tools write.
void put_name_table(ExportFile& out, std::string_view analysis) {
    std::string text = "creator\t" + std::string(app_name) + "\n";
    text += "WrittenBy\t" + std::string(app_name) + "_Version_" + version + "\n";
    text += "TableName\tSinusoidalTracks\n";
    text += std::string(kAnalysisName) + "\t" + entry_value(analysis) + "\n";
    text += std::string(kEndsTreatedName) + "\t" + std::string(kEndsTreatedValue) + "\n";
    const std::size_t data = sdif_padded(text.size());
    unsigned char* p = room(out, kSdifChunkHeader + kSdifFrameHeader + kSdifMatrixHeader + data);
    p = put_sig(p, kSig1NVT);
    // The frame size leaves out the chunk header, which is the signature and this size word, but
    // includes the padding after the text.
    p = put_be32(p, static_cast<std::uint32_t>(kSdifFrameHeader + kSdifMatrixHeader + data));
    p = put_be_double(p, -std::numeric_limits<double>::max());  // before every frame, as the tools write it
    p = put_be32(p, kSdifNvtStream);
    p = put_be32(p, 1);
    p = put_sig(p, kSig1NVT);
    p = put_be32(p, kSdifText);
    // The row count is the text's own length without padding, so a reader can tell the text from
    // the zero bytes that follow it.
    p = put_be32(p, static_cast<std::uint32_t>(text.size()));
    p = put_be32(p, 1);
    std::memcpy(p, text.data(), text.size());
    std::memset(p + text.size(), 0, data - text.size());
    advance(out, p + data);
}

constexpr std::size_t kRowBytes = 4 * 8;
constexpr std::size_t kXbptRowBytes = kXbptColumns * 8;
constexpr std::size_t kXlevRowBytes = kXlevColumns * 8;

// Whether reading the level back from its linear amplitude gives the same bits. Levels of at least a
// thousandth of a dB in magnitude and above -6000 dB (clear of the doubles' denormals) always do: there the
// round trip's error stays far below half a float's step, so only the others are tried.
bool level_survives(float db) {
    if (std::fabs(db) >= 1e-3f && db >= -6000.0f) return true;
    const float back = static_cast<float>(sdif_level_db(sdif_linear_level(db)));
    return std::memcmp(&back, &db, sizeof db) == 0;
}

// The declaration of the matrices of our own, as the text of a 1TYP chunk: their columns, and the frame type
// they join.
void put_type_declarations(ExportFile& out) {
    const std::string text =
        "{\n"
        "  1MTD XBPT {Index, Position, Time, Frequency, LevelDb, Phase}\n"
        "  1MTD XLEV {Index, Position, LevelDb}\n"
        "  1FTD 1TRC\n"
        "  {\n"
        "    XBPT BreakpointsGoingBackInTime;\n"
        "    XLEV ExactLevelsDb;\n"
        "  }\n"
        "}\n";
    const std::size_t data = sdif_padded(text.size());
    unsigned char* p = room(out, kSdifChunkHeader + data);
    p = put_sig(p, kSig1TYP);
    p = put_be32(p, static_cast<std::uint32_t>(data));
    std::memcpy(p, text.data(), text.size());
    std::memset(p + text.size(), ' ', data - text.size());
    advance(out, p + data);
}

// A time of -0, which a frame at time 0 would give back as +0.
bool negative_zero(float t) { return t == 0 && std::signbit(t); }

// The breakpoints of a piece that its 1TRC rows leave out (1 each), so that the rest ascend in time: the
// complement of a longest run of times that never go back, kept in order, and every time of -0. Empty when the
// piece ascends without such a time.
std::vector<std::uint8_t> left_out_of(const std::vector<std::vector<Breakpoint>>& table, const SdifPiece& pc) {
    const auto& pts = table[static_cast<std::size_t>(pc.partial)];
    const int n = pc.last - pc.first + 1;
    auto time = [&](int j) { return pts[static_cast<std::size_t>(pc.first + j)].time; };
    bool ascends = !negative_zero(time(0));
    for (int j = 1; j < n && ascends; ++j) ascends = !(time(j) < time(j - 1)) && !negative_zero(time(j));
    if (ascends) return {};
    // tails[l]: the breakpoint ending the best run of length l + 1 so far; before[j]: the one before j in its run.
    std::vector<int> tails, before(static_cast<std::size_t>(n), -1);
    for (int j = 0; j < n; ++j) {
        auto at = std::upper_bound(tails.begin(), tails.end(), time(j), [&](float t, int k) { return t < time(k); });
        if (at != tails.begin()) before[static_cast<std::size_t>(j)] = *(at - 1);
        if (at == tails.end()) tails.push_back(j);
        else *at = j;
    }
    std::vector<std::uint8_t> out(static_cast<std::size_t>(n), 1);
    for (int j = tails.back(); j >= 0; j = before[static_cast<std::size_t>(j)])
        out[static_cast<std::size_t>(j)] = negative_zero(time(j)) ? 1 : 0;
    return out;
}

// Where each piece stands in the merge of all pieces by time.
struct Cursor {
    float time;
    int piece;
};
// The standard heap functions keep the greatest element in front; this reversed order puts the
// earliest time there. On equal times the lower piece comes first, so a frame's rows run in piece
// order.
bool later(const Cursor& a, const Cursor& b) { return a.time > b.time || (a.time == b.time && a.piece > b.piece); }

// A breakpoint the 1TRC rows leave out: piece, position in the piece, time.
struct Aside {
    float time;
    int piece;
    int at;
};

}  // namespace

std::string analysis_name() {
    if (!binary_analysis_name().empty()) return binary_analysis_name();
    std::size_t slash = afname.find_last_of('/');
    return slash == std::string::npos ? afname : afname.substr(slash + 1);
}

std::vector<SdifPiece> whole_partials(const std::vector<std::vector<Breakpoint>>& table) {
    std::vector<SdifPiece> pieces;
    pieces.reserve(table.size());
    for (std::size_t i = 0; i < table.size(); ++i)
        if (!table[i].empty())
            pieces.push_back(SdifPiece{static_cast<int>(i), 0, static_cast<int>(table[i].size()) - 1});
    return pieces;
}

std::vector<SdifPiece> whole_partials() {
    std::vector<SdifPiece> pieces;
    pieces.reserve(static_cast<std::size_t>(partials));
    // Empty partials are left out because the writer reads each piece's first breakpoint without a
    // check, and their last index would be -1.
    for (int i = 0; i < partials; ++i)
        if (!parray[static_cast<std::size_t>(i)].empty())
            pieces.push_back(SdifPiece{i, 0, static_cast<int>(parray[static_cast<std::size_t>(i)].size()) - 1});
    return pieces;
}

void write_sdif_binary(ExportFile& out, const std::vector<SdifPiece>& pieces, std::string_view analysis) {
    write_sdif_binary(out, parray, pieces, analysis);
}

void write_sdif_binary(ExportFile& out, const std::vector<std::vector<Breakpoint>>& table,
                       const std::vector<SdifPiece>& pieces, std::string_view analysis) {
    // What the 1TRC rows cannot carry, found first: the file declares its own matrices only when it holds them.
    std::vector<std::vector<std::uint8_t>> left_out(pieces.size());
    std::vector<Aside> aside;
    bool exact_levels = false;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const SdifPiece& pc = pieces[k];
        const auto& pts = table[static_cast<std::size_t>(pc.partial)];
        left_out[k] = left_out_of(table, pc);
        for (std::size_t j = 0; j < left_out[k].size(); ++j)
            if (left_out[k][j])
                aside.push_back(Aside{pts[static_cast<std::size_t>(pc.first) + j].time, static_cast<int>(k),
                                      static_cast<int>(j)});
        for (int j = pc.first; j <= pc.last && !exact_levels; ++j)
            exact_levels = !level_survives(pts[static_cast<std::size_t>(j)].amp);
    }
    std::sort(aside.begin(), aside.end(), [](const Aside& a, const Aside& b) {
        return a.time < b.time || (a.time == b.time && (a.piece < b.piece || (a.piece == b.piece && a.at < b.at)));
    });
    // The first breakpoint from j on that piece k's 1TRC rows carry (past its last when there is none).
    auto next_kept = [&](std::size_t k, int j) {
        if (!left_out[k].empty())
            while (j <= pieces[k].last && left_out[k][static_cast<std::size_t>(j - pieces[k].first)]) ++j;
        return j;
    };

    put_file_header(out);
    put_name_table(out, analysis);
    if (!aside.empty() || exact_levels) put_type_declarations(out);
    std::vector<int> next(pieces.size());
    std::vector<Cursor> heap;
    heap.reserve(pieces.size());
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        next[k] = next_kept(k, pieces[k].first);
        if (next[k] > pieces[k].last) continue;  // every time -0: all beside the 1TRC rows
        const auto& pts = table[static_cast<std::size_t>(pieces[k].partial)];
        heap.push_back(Cursor{pts[static_cast<std::size_t>(next[k])].time, static_cast<int>(k)});
    }
    std::make_heap(heap.begin(), heap.end(), later);
    std::vector<std::pair<int, int>> rows;    // piece, breakpoint of the frame being gathered
    std::vector<std::pair<int, int>> levels;  // piece, breakpoint of the frame's rows whose level needs its dB
    std::size_t next_aside = 0;
    auto breakpoint = [&](int piece, int j) -> const Breakpoint& {
        return table[static_cast<std::size_t>(pieces[static_cast<std::size_t>(piece)].partial)]
                     [static_cast<std::size_t>(j)];
    };
    while ((!heap.empty() || next_aside < aside.size()) && !out.failed()) {
        float t = heap.empty() ? aside[next_aside].time : heap.front().time;
        if (next_aside < aside.size()) t = std::min(t, aside[next_aside].time);
        if (t == 0) t = 0.0f;  // a frame at time 0 is at +0, the time of every 1TRC row it holds
        rows.clear();
        levels.clear();
        // One frame per distinct time; a piece with two breakpoints at one time gives two rows, in order.
        while (!heap.empty() && heap.front().time == t) {
            std::pop_heap(heap.begin(), heap.end(), later);
            Cursor c = heap.back();
            heap.pop_back();
            const auto k = static_cast<std::size_t>(c.piece);
            const SdifPiece& pc = pieces[k];
            int& j = next[k];
            rows.emplace_back(c.piece, j);
            if (!level_survives(breakpoint(c.piece, j).amp)) levels.emplace_back(c.piece, j);
            j = next_kept(k, j + 1);
            if (j <= pc.last) {
                heap.push_back(Cursor{breakpoint(c.piece, j).time, c.piece});
                std::push_heap(heap.begin(), heap.end(), later);
            }
        }
        std::size_t first_aside = next_aside;
        while (next_aside < aside.size() && aside[next_aside].time == t) ++next_aside;
        const std::size_t asides = next_aside - first_aside;
        const std::uint32_t matrices = 1 + (asides ? 1 : 0) + (levels.empty() ? 0 : 1);
        const std::size_t data = rows.size() * kRowBytes + (asides ? kSdifMatrixHeader + asides * kXbptRowBytes : 0) +
                                 (levels.empty() ? 0 : kSdifMatrixHeader + levels.size() * kXlevRowBytes);
        unsigned char* p = room(out, kSdifChunkHeader + kSdifFrameHeader + kSdifMatrixHeader);
        p = put_sig(p, kSig1TRC);
        p = put_be32(p, static_cast<std::uint32_t>(kSdifFrameHeader + kSdifMatrixHeader + data));
        p = put_be_double(p, t);
        p = put_be32(p, 0);
        p = put_be32(p, matrices);
        p = put_sig(p, kSig1TRC);
        p = put_be32(p, kSdifFloat64);
        p = put_be32(p, static_cast<std::uint32_t>(rows.size()));
        p = put_be32(p, 4);
        advance(out, p);
        for (auto [piece, j] : rows) {
            const Breakpoint& b = breakpoint(piece, j);
            p = room(out, kRowBytes);
            p = put_be_double(p, piece + 1.0);
            p = put_be_double(p, b.freq);
            p = put_be_double(p, sdif_linear_level(b.amp));
            p = put_be_double(p, b.phase);
            advance(out, p);
        }
        auto matrix_header = [&](std::uint32_t sig, std::size_t count, std::uint32_t columns) {
            p = room(out, kSdifMatrixHeader);
            p = put_sig(p, sig);
            p = put_be32(p, kSdifFloat64);
            p = put_be32(p, static_cast<std::uint32_t>(count));
            p = put_be32(p, columns);
            advance(out, p);
        };
        if (asides) {
            matrix_header(kSigXBPT, asides, kXbptColumns);
            for (std::size_t a = first_aside; a < next_aside; ++a) {
                const Aside& as = aside[a];
                const Breakpoint& b = breakpoint(as.piece, pieces[static_cast<std::size_t>(as.piece)].first + as.at);
                p = room(out, kXbptRowBytes);
                p = put_be_double(p, as.piece + 1.0);
                p = put_be_double(p, as.at);
                p = put_be_double(p, b.time);
                p = put_be_double(p, b.freq);
                p = put_be_double(p, b.amp);
                p = put_be_double(p, b.phase);
                advance(out, p);
            }
        }
        if (!levels.empty()) {
            matrix_header(kSigXLEV, levels.size(), kXlevColumns);
            for (auto [piece, j] : levels) {
                p = room(out, kXlevRowBytes);
                p = put_be_double(p, piece + 1.0);
                p = put_be_double(p, j - pieces[static_cast<std::size_t>(piece)].first);
                p = put_be_double(p, breakpoint(piece, j).amp);
                advance(out, p);
            }
        }
    }
}

void sdif_binary(int selected) {
    con.printf("Lumentrove > Export %s partials to binary SDIF file\n", selected ? "selected" : "all");
    std::vector<SdifPiece> pieces;
    if (selected) {
        std::vector<SelectionRun> runs = find_selection_runs();
        con.printf("Number of candidates: %d\n", static_cast<int>(runs.size()));
        if (runs.empty()) {
            con.line("Selection doesn't meet criteria");
            con.refuse("Program found nothing to export");
            return;
        }
        for (const SelectionRun& r : runs) pieces.push_back(SdifPiece{r.partial, r.first, r.last});
    } else {
        pieces = whole_partials();
    }
    auto name = ask_export_name("Enter file name: ");
    if (!name) return;
    ExportFile out;
    if (!out.create(*name, ExportStyle::Text)) return;
    con.printf("Exporting %d partials to: %s\n", static_cast<int>(pieces.size()), name->c_str());
    write_sdif_binary(out, pieces, analysis_name());
    if (out.finish()) con.line("Lumentrove > done");
}
