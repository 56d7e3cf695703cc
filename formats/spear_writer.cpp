// The SPEAR partials-text exports.
#include "formats/spear_writer.h"

#include <cstddef>
#include <vector>

#include "core/console.h"
#include "core/settings.h"
#include "core/table.h"
#include "formats/export_file.h"
#include "formats/selection_runs.h"

namespace {

// The count goes out before any partial does, so the caller must know it up front; nothing here
// goes back to correct it.
void put_header(ExportFile& out, int count) {
    out.put("par-text-partials-format\npoint-type time frequency amplitude\npartials-count ");
    out.printf("%d\npartials-data\n", count);
}

// "%d %d %f %f\n": index, breakpoint count, first and last time; then one "%9.3f\t%9.3f\t%9.3f\n" line per
// breakpoint with the amplitude divided by the reference.
void put_partial(ExportFile& out, int index, const std::vector<Breakpoint>& pts, std::size_t first,
                 std::size_t last, float ref) {
    // The numbers are formatted straight into space obtained from room(), and advance() then tells
    // the file how far the writing got, so room must be claimed again for each line.
    char* p = out.room(4 * kNumberRoom);
    p = put_int(p, index);
    *p++ = ' ';
    // Both ends are inclusive, hence the + 1: first 3 and last 7 give 5 breakpoints.
    p = put_int(p, static_cast<int>(last - first + 1));
    *p++ = ' ';
    p = put_fixed_float(p, pts[first].time, 6);
    *p++ = ' ';
    p = put_fixed_float(p, pts[last].time, 6);
    *p++ = '\n';
    out.advance(p);
    for (std::size_t j = first; j <= last; ++j) {
        p = out.room(3 * kNumberRoom + 3);
        p = put_fixed_float(p, pts[j].time, 3, 9);
        *p++ = '\t';
        p = put_fixed_float(p, pts[j].freq, 3, 9);
        *p++ = '\t';
        // The table holds dB, so the value is made linear before the division; with three
        // decimals, a ratio below 0.0005 is written as 0.000.
        p = put_fixed_float(p, db2amp(pts[j].amp) / ref, 3, 9);
        *p++ = '\n';
        out.advance(p);
    }
}

void report_nothing() {
    con.line("Selection doesn't meet criteria");
    con.line("Program found nothing to export");
}

}  // namespace

// Only the peak is used; the two time arguments are ignored.
void spear(float, float, float peak_db) {
    con.line("Lumentrove > Export all partials to SPEAR file");
    auto name = ask_export_name("Enter file name: ");
    if (!name) return;
    ExportFile out;
    if (!out.create(*name, ExportStyle::Text)) return;
    const float ref = db2amp(peak_db);
    put_header(out, partials);
    // A failed write ends the loop early, and finish() below decides whether "done" is printed.
    for (int i = 0; i < partials && !out.failed(); ++i)
        if (!parray[i].empty()) put_partial(out, i, parray[i], 0, parray[i].size() - 1, ref);
    if (out.finish()) con.line("Lumentrove > done");
}

void spears(float, float, float peak_db) {
    con.line("Lumentrove > Export select partials to SPEAR file");
    // Searching first gives the header its count and lets an empty selection return before a file
    // is created.
    std::vector<SelectionRun> runs = find_selection_runs();
    con.printf("Number of candidates: %d\n", static_cast<int>(runs.size()));
    if (runs.empty()) {
        report_nothing();
        return;
    }
    auto name = ask_export_name("Enter file name: ");
    if (!name) return;
    ExportFile out;
    if (!out.create(*name, ExportStyle::Text)) return;
    const float ref = db2amp(peak_db);
    put_header(out, static_cast<int>(runs.size()));
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const SelectionRun& r = runs[k];
        if (dbp) con.printf("x1= %d\treturned= %d\ty0= %d\ty1= %d\n", r.partial, r.aux, r.first, r.last);
        // Entries are numbered by run, not by table index: a first run on partial 12 is written as
        // 0.
        put_partial(out, static_cast<int>(k), parray[r.partial], static_cast<std::size_t>(r.first),
                    static_cast<std::size_t>(r.last), ref);
        // Blank lines are mere white space to a reader that splits the text into words.
        out.put("\n");
    }
    out.put("\n");
    if (out.finish()) con.line("Lumentrove > done");
}
