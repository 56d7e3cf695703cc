// Runs detection or one reader on arbitrary bytes with the console silenced, then checks the table; shared by
// the fuzz targets and the unit test that replays the regression inputs.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "core/console.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/table.h"
#include "formats/detect.h"
#include "formats/interactive_reader.h"
#include "formats/lisp_reader.h"
#include "formats/read_checks.h"
#include "formats/sdif_binary_reader.h"
#include "formats/sdif_reader.h"
#include "formats/spear_reader.h"
#include "formats/tokens.h"

enum class FuzzTarget { Detect, Lisp, SpearPartials, SpearFrames, Sdif, SdifBinary, Interactive };

inline FuzzTarget fuzz_target_named(const std::string& name) {
    if (name == "lisp") return FuzzTarget::Lisp;
    if (name == "spear_partials") return FuzzTarget::SpearPartials;
    if (name == "spear_frames") return FuzzTarget::SpearFrames;
    if (name == "sdif") return FuzzTarget::Sdif;
    if (name == "sdif_binary") return FuzzTarget::SdifBinary;
    if (name == "interactive") return FuzzTarget::Interactive;
    return FuzzTarget::Detect;
}

// What the rest of the program relies on after a load: counts in step, no empty partial, and values within the
// bounds of a file's values, so that levels convert to finite amplitudes and the view's conversions to int stay
// defined. Times may span twice a file's magnitude once evaluation has moved an early start to 0; phases follow
// the files' own phase columns and need only be finite. After evaluation the log-frequencies lie between 0 and 1
// (within rounding) and, with every frequency above 0 Hz, the logarithmic range is finite.
inline std::string table_fault(bool evaluated) {
    if (partials < 0 || static_cast<std::size_t>(partials) != parray.size()) return "partials != parray.size()";
    std::size_t n = static_cast<std::size_t>(partials);
    if (npoints.size() < n || xarray.size() < n) return "a side array holds fewer than partials entries";
    float lowest = 22050;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string where = "partial " + std::to_string(i);
        if (parray[i].empty()) return where + " has no breakpoints";
        if (static_cast<std::size_t>(npoints[i]) != parray[i].size()) return "npoints disagrees with parray";
        for (const Breakpoint& b : parray[i]) {
            if (!(std::fabs(b.time) <= 2 * kMaxFileMagnitude)) return where + " holds a time out of bounds";
            if (!within_file_bounds(b.freq)) return where + " holds a frequency out of bounds";
            if (!level_in_bounds(b.amp)) return where + " holds a level out of bounds";
            if (!std::isfinite(b.phase)) return where + " holds a phase that is not finite";
            lowest = std::min(lowest, b.freq);
            if (evaluated && !(b.logfreq >= -1e-3f && b.logfreq <= 1.001f))
                return where + " holds a log-frequency outside 0 to 1";
        }
    }
    if (evaluated && partials > 0 && lowest > 0 && !(std::isfinite(logmaxfreq) && std::isfinite(fspan)))
        return "the logarithmic range is not finite";
    return "";
}

namespace fuzz_detail {

struct NullBuf : std::streambuf {
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Resets the program's state, runs `read` (which returns a reader status) and, when it succeeded, the
// evaluation the start-up runs next; returns the table fault, if any.
// A failed read must leave the table empty; a good one, values within their bounds.
template <class Read>
std::string run_and_check(Read read) {
    reset_table();
    reset_settings();
    t_frames = 0;
    int status = 0;
    try {
        status = read();
    } catch (const ExitRequest&) {
        status = -1;
    }
    if (status != 0) {
        if (partials != 0) return "a failed read left partials in the table";
        return "";
    }
    if (std::string f = table_fault(false); !f.empty()) return "after reading: " + f;
    try {
        evaluate_table();
    } catch (const ExitRequest&) {
        return "";  // the empty table ends the program
    }
    if (std::string f = table_fault(true); !f.empty()) return "after evaluation: " + f;
    return "";
}

}  // namespace fuzz_detail

// Runs the target on the bytes; returns "" or a description of the fault found. For the interactive reader the
// bytes up to the first NUL are the file and the rest is what is typed on the console. An odd length turns on
// debug printing, so that those paths run too.
inline std::string run_reader_on(FuzzTarget target, const std::uint8_t* data, std::size_t size) {
    static fuzz_detail::NullBuf null_buf;
    static std::ostream null_out(&null_buf);
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string typed;
    if (target == FuzzTarget::Interactive) {
        std::size_t nul = bytes.find('\0');
        if (nul != std::string::npos) {
            typed = bytes.substr(nul + 1);
            bytes.resize(nul);
        }
    }
    std::istringstream in(typed);
    con.bind(in, null_out);
    const std::size_t point_limit = interactive_point_limit;
    interactive_point_limit = 20000;
    // The binary reader takes the bytes themselves, made to begin as a binary SDIF file so that every input
    // reaches its chunk walk.
    std::string binary;
    if (target == FuzzTarget::SdifBinary) {
        binary = bytes.size() >= 8 ? bytes : std::string("SDIF\0\0\0\x08", 8) + bytes;
        binary.replace(0, 6, std::string("SDIF\0\0", 6));
    }
    TokenStream ts = tokenize_text(std::move(bytes));
    const int debug = static_cast<int>(size & 1);
    auto with_debug = [&](auto read) {
        return [&, read] {
            dbp = debug;
            dwbg = debug;
            return read();
        };
    };
    std::string fault;
    switch (target) {
        case FuzzTarget::Detect:
            detect_filetype(ts);
            break;
        case FuzzTarget::Lisp:
            fault = fuzz_detail::run_and_check(with_debug([&] { return read_lisp_file(ts) < 0 ? 1 : 0; }));
            break;
        case FuzzTarget::SpearPartials:
            fault = fuzz_detail::run_and_check(with_debug([&] { return read_spear_partials(ts); }));
            break;
        case FuzzTarget::SpearFrames:
            fault = fuzz_detail::run_and_check(with_debug([&] { return read_spear_frames(ts); }));
            break;
        case FuzzTarget::Sdif:
            for (int type = 1; type <= 3 && fault.empty(); ++type)
                fault = fuzz_detail::run_and_check(with_debug([&, type] {
                    return type == 3 ? read_sdif_fundamental(ts) : read_sdif_tracks(ts, type);
                }));
            break;
        case FuzzTarget::SdifBinary:
            fault = fuzz_detail::run_and_check(with_debug([&] { return read_sdif_binary(binary); }));
            break;
        case FuzzTarget::Interactive:
            fault = fuzz_detail::run_and_check(with_debug([&] { return read_interactive_file(ts); }));
            break;
    }
    con.bind(std::cin, std::cout);
    interactive_point_limit = point_limit;
    dbp = 0;
    dwbg = 0;
    return fault;
}
