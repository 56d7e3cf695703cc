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

unsigned char* room(ExportFile& out, std::size_t n) { return reinterpret_cast<unsigned char*>(out.room(n)); }
void advance(ExportFile& out, unsigned char* end) { out.advance(reinterpret_cast<char*>(end)); }

unsigned char* put_sig(unsigned char* p, std::uint32_t sig) { return put_be32(p, sig); }

void put_file_header(ExportFile& out) {
    unsigned char* p = room(out, 16);
    p = put_sig(p, kSigSdif);
    p = put_be32(p, 8);
    p = put_be32(p, kSdifVersion);
    p = put_be32(p, 1);  // version of the standard types
    advance(out, p);
}

// A name value without the characters that separate entries.
std::string entry_value(std::string_view v) {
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
    p = put_be32(p, static_cast<std::uint32_t>(kSdifFrameHeader + kSdifMatrixHeader + data));
    p = put_be_double(p, -std::numeric_limits<double>::max());  // before every frame, as the tools write it
    p = put_be32(p, kSdifNvtStream);
    p = put_be32(p, 1);
    p = put_sig(p, kSig1NVT);
    p = put_be32(p, kSdifText);
    p = put_be32(p, static_cast<std::uint32_t>(text.size()));
    p = put_be32(p, 1);
    std::memcpy(p, text.data(), text.size());
    std::memset(p + text.size(), 0, data - text.size());
    advance(out, p + data);
}

constexpr std::size_t kRowBytes = 4 * 8;

// Linear amplitude in double precision, so that reading it back gives the same level in dB.
double linear_level(float db) { return std::pow(10.0, static_cast<double>(db) / 20.0); }

// Where each piece stands in the merge of all pieces by time.
struct Cursor {
    float time;
    int piece;
};
bool later(const Cursor& a, const Cursor& b) { return a.time > b.time || (a.time == b.time && a.piece > b.piece); }

}  // namespace

std::string analysis_name() {
    if (!binary_analysis_name().empty()) return binary_analysis_name();
    std::size_t slash = afname.find_last_of('/');
    return slash == std::string::npos ? afname : afname.substr(slash + 1);
}

std::vector<SdifPiece> whole_partials() {
    std::vector<SdifPiece> pieces;
    pieces.reserve(static_cast<std::size_t>(partials));
    for (int i = 0; i < partials; ++i)
        if (!parray[static_cast<std::size_t>(i)].empty())
            pieces.push_back(SdifPiece{i, 0, static_cast<int>(parray[static_cast<std::size_t>(i)].size()) - 1});
    return pieces;
}

void write_sdif_binary(ExportFile& out, const std::vector<SdifPiece>& pieces, std::string_view analysis) {
    put_file_header(out);
    put_name_table(out, analysis);
    std::vector<int> next(pieces.size());
    std::vector<Cursor> heap;
    heap.reserve(pieces.size());
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        next[k] = pieces[k].first;
        const auto& pts = parray[static_cast<std::size_t>(pieces[k].partial)];
        heap.push_back(Cursor{pts[static_cast<std::size_t>(next[k])].time, static_cast<int>(k)});
    }
    std::make_heap(heap.begin(), heap.end(), later);
    std::vector<std::pair<int, int>> rows;  // piece, breakpoint of the frame being gathered
    while (!heap.empty() && !out.failed()) {
        const float t = heap.front().time;
        rows.clear();
        // One frame per distinct time; a piece with two breakpoints at one time gives two rows, in order.
        while (!heap.empty() && heap.front().time == t) {
            std::pop_heap(heap.begin(), heap.end(), later);
            Cursor c = heap.back();
            heap.pop_back();
            const SdifPiece& pc = pieces[static_cast<std::size_t>(c.piece)];
            rows.emplace_back(c.piece, next[static_cast<std::size_t>(c.piece)]);
            int& j = next[static_cast<std::size_t>(c.piece)];
            if (++j <= pc.last) {
                heap.push_back(Cursor{parray[static_cast<std::size_t>(pc.partial)][static_cast<std::size_t>(j)].time,
                                      c.piece});
                std::push_heap(heap.begin(), heap.end(), later);
            }
        }
        const std::size_t data = rows.size() * kRowBytes;
        unsigned char* p = room(out, kSdifChunkHeader + kSdifFrameHeader + kSdifMatrixHeader);
        p = put_sig(p, kSig1TRC);
        p = put_be32(p, static_cast<std::uint32_t>(kSdifFrameHeader + kSdifMatrixHeader + data));
        p = put_be_double(p, t);
        p = put_be32(p, 0);
        p = put_be32(p, 1);
        p = put_sig(p, kSig1TRC);
        p = put_be32(p, kSdifFloat64);
        p = put_be32(p, static_cast<std::uint32_t>(rows.size()));
        p = put_be32(p, 4);
        advance(out, p);
        for (auto [piece, j] : rows) {
            const SdifPiece& pc = pieces[static_cast<std::size_t>(piece)];
            const Breakpoint& b = parray[static_cast<std::size_t>(pc.partial)][static_cast<std::size_t>(j)];
            p = room(out, kRowBytes);
            p = put_be_double(p, piece + 1.0);
            p = put_be_double(p, b.freq);
            p = put_be_double(p, linear_level(b.amp));
            p = put_be_double(p, b.phase);
            advance(out, p);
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
