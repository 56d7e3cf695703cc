// libFuzzer entry point: a text reader that reads its file in stretches side by side, once in one stretch and
// once in stretches of a few dozen bytes. The two readings must agree: the status, every line printed and the
// table bit for bit. The first byte chooses the reader, the second the short stretches' length; the rest is the
// file.
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz/harness.h"
#include "formats/side_by_side.h"

namespace {

struct Reading {
    int status = 0;
    std::string printed;
    std::string table;  // every breakpoint's values as bits, and the ranges found
};

void put_bits(std::string& out, float v) {
    const auto b = std::bit_cast<std::uint32_t>(v);
    out.append(reinterpret_cast<const char*>(&b), sizeof b);
}

Reading read_with(int reader, const std::string& file, std::size_t stretch) {
    Reading r;
    reset_table();
    reset_settings();
    t_frames = 0;
    std::istringstream in;
    std::ostringstream out;
    con.bind(in, out);
    reader_stretch_bytes = stretch;
    const TokenStream ts = tokenize_text(std::string(file));
    try {
        switch (reader) {
            case 0: r.status = read_lisp_file(ts) < 0 ? 1 : 0; break;
            case 1: r.status = read_spear_partials(ts); break;
            case 2: r.status = read_spear_frames(ts); break;
            case 3: r.status = read_sdif_fundamental(ts); break;
            default: r.status = read_sdif_tracks(ts, reader - 3); break;
        }
    } catch (const ExitRequest&) {
        r.status = -1;
    }
    reader_stretch_bytes = std::size_t{4} << 20;
    con.bind(std::cin, std::cout);
    r.printed = out.str();
    r.table = std::to_string(partials) + ":";
    for (const auto& partial : parray) {
        r.table += std::to_string(partial.size()) + ";";
        for (const Breakpoint& b : partial) {
            put_bits(r.table, b.time);
            put_bits(r.table, b.freq);
            put_bits(r.table, b.amp);
            put_bits(r.table, b.phase);
        }
    }
    for (float v : {minfreq, maxfreq, maxamp}) put_bits(r.table, v);
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int reader = data[0] % 6;  // LISP, SPEAR partials, SPEAR frames, SDIF 1FQ0, 1TRC, 1HRM
    const std::size_t stretch = 24 + data[1] % 232;
    const std::string file(reinterpret_cast<const char*>(data) + 2, size - 2);
    const Reading whole = read_with(reader, file, std::size_t{1} << 30);
    const Reading parts = read_with(reader, file, stretch);
    const char* differs = whole.status != parts.status     ? "the status"
                          : whole.printed != parts.printed ? "the printed text"
                          : whole.table != parts.table     ? "the table"
                                                           : nullptr;
    if (differs) {
        std::fprintf(stderr, "reader %d in stretches of %zu bytes: %s differs from one stretch's\n", reader, stretch,
                     differs);
        std::fprintf(stderr, "one stretch printed:\n%s\nstretches printed:\n%s\n", whole.printed.c_str(),
                     parts.printed.c_str());
        std::abort();
    }
    return 0;
}
