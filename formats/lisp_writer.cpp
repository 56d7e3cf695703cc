// The LISP partial-list exports.
#include "formats/lisp_writer.h"

#include <cstddef>
#include <vector>

#include "core/console.h"
#include "core/settings.h"
#include "core/table.h"
#include "formats/selection_runs.h"

namespace {

// Breakpoints first..last as "%9.3f\t%9.3f\t%9.3f\n" lines of time, frequency and amplitude (dB).
void put_points(ExportFile& out, const std::vector<Breakpoint>& pts, std::size_t first, std::size_t last) {
    for (std::size_t j = first; j <= last; ++j) {
        // Reserves the worst case for a whole line before writing: three numbers of up to
        // kNumberRoom characters plus two tabs and the newline. The text is written straight into
        // that room, so nothing checks the length afterwards.
        char* p = out.room(3 * kNumberRoom + 3);
        // Width 9 is a minimum: 440 becomes "440.000" with two blanks in front, while a longer
        // number is written in full and widens its column.
        p = put_fixed_float(p, pts[j].time, 3, 9);
        *p++ = '\t';
        p = put_fixed_float(p, pts[j].freq, 3, 9);
        *p++ = '\t';
        p = put_fixed_float(p, pts[j].amp, 3, 9);
        *p++ = '\n';
        // Hands back the end of the text actually written, usually far short of the room reserved.
        out.advance(p);
    }
}

// Both ends are inclusive, so points 3 to 7 give a count of 5. An empty block cannot be expressed
// this way; callers must pass first <= last, with last a valid index.
void put_block(ExportFile& out, const std::vector<Breakpoint>& pts, std::size_t first, std::size_t last) {
    out.printf("( POINTS\t%d\n", static_cast<int>(last - first + 1));
    put_points(out, pts, first, last);
    out.put(")\n");
}

// The answer with ".pt", or nothing when the export does not go on (a cancel prints its line first).
std::optional<std::string> ask_pt_name(const char* prompt, bool ignore_short) {
    con.print(prompt);
    std::string answer = con.get_path(true);
    if (cancelled(answer)) return std::nullopt;
    // Answers too short to be a name, or a bare extension, are passed over silently.
    if (ignore_short && (answer.size() < 2 || (answer.size() <= 3 && answer[0] == '.'))) return std::nullopt;
    return answer + ".pt";
}

}  // namespace

void audiosculpt3d_c(ExportFile& out, int count) {
    out.printf("( PARTIALS\t%d\n", count);
    // A failed write ends the loop early, leaving the result for the caller's finish() to report.
    for (int i = 0; i < count && !out.failed(); ++i) {
        const auto& pts = parray[i];
        if (verbose) con.print(".");
        // Must come before the call below: size() - 1 on an empty partial would wrap to the
        // largest size_t.
        if (pts.empty()) {
            out.put("( POINTS\t0\n)\n");
            continue;
        }
        put_block(out, pts, 0, pts.size() - 1);
    }
    out.put(")\n");
}

int audiosculpt3ds_c(ExportFile& out, int count) {
    std::vector<SelectionRun> runs = find_selection_runs();
    // Dropped before the header is written, since the header's count must equal the number of
    // blocks that follow.
    std::erase_if(runs, [count](const SelectionRun& r) { return r.partial >= count; });
    con.printf("Number of candidates: %d\n", static_cast<int>(runs.size()));
    if (runs.empty()) {
        con.line("Selection doesn't meet criteria");
        con.refuse("Program found nothing to export");
        return 0;
    }
    out.printf("( PARTIALS\t%d\n", static_cast<int>(runs.size()));
    for (const SelectionRun& r : runs) {
        if (dbp) con.printf("x1= %d\treturned= %d\ty0= %d\ty1= %d\n", r.partial, r.aux, r.first, r.last);
        if (verbose) con.print(".");
        put_block(out, parray[r.partial], static_cast<std::size_t>(r.first), static_cast<std::size_t>(r.last));
    }
    out.put(")\n");
    return static_cast<int>(runs.size());
}

void audiosculpt3d(std::string& fname) {
    auto name = ask_pt_name("Enter file name (w/o extension): ", true);
    if (!name) return;
    fname = *name;
    ExportFile out;
    if (!out.create(fname, ExportStyle::Lisp)) return;
    con.printf("Exporting %d partials to: %s\n", partials, fname.c_str());
    audiosculpt3d_c(out, partials);
    if (out.finish()) con.line("\tdone");
}

void audiosculpt3ds() {
    auto name = ask_pt_name("Enter file name (w/o sufix): ", false);
    if (!name) return;
    ExportFile out;
    if (!out.create(*name, ExportStyle::Lisp)) return;
    con.printf("Exporting selections to: %s\n", name->c_str());
    // The number of runs is known only now, after the file was created, so the zero case has to
    // undo the creation.
    int n = audiosculpt3ds_c(out, partials);
    if (n <= 0) {
        out.discard();  // nothing qualified: no file is left behind
        con.line("\tdone");
        return;
    }
    if (!out.finish()) return;
    con.printf("Exporting %d selection%c to: %s\n", n, n == 1 ? ' ' : 's', name->c_str());
    con.line("\tdone");
}
