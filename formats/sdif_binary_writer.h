// The binary SDIF writer: the table (or its selection runs) as 1TRC frames other tools read, and this program
// reads back exactly: the Binary exports and Save.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/table.h"
#include "formats/export_file.h"

// A stretch of a partial to write: breakpoints first..last of partial `partial`.
struct SdifPiece {
    int partial;
    int first;
    int last;
};

// The analysis name files are written with: the one the binary file read gave, else the analysis file's name
// without its folder.
std::string analysis_name();
// Every partial whole, in table order (of `table`: the table itself, or a copy of it).
std::vector<SdifPiece> whole_partials();
std::vector<SdifPiece> whole_partials(const std::vector<std::vector<Breakpoint>>& table);

// Writes the pieces to the freshly created file: the header, a name table (creator, `analysis`, and the entry
// saying the ends are already shaped), then one frame per distinct breakpoint time, ascending, with a float64
// row (index = piece + 1, frequency, linear amplitude, phase) per piece with a breakpoint at that time. A piece
// whose times go back keeps a longest run of times that never go back in its 1TRC rows; its other breakpoints,
// and the exact levels of rows whose linear amplitude cannot give their level back, go into matrices of this
// program's own in the same frames (declared in a 1TYP chunk, written only when a file needs them).
void write_sdif_binary(ExportFile& out, const std::vector<SdifPiece>& pieces, std::string_view analysis);
// The same from `table` (a copy of the table taken on the window thread, written on another).
void write_sdif_binary(ExportFile& out, const std::vector<std::vector<Breakpoint>>& table,
                       const std::vector<SdifPiece>& pieces, std::string_view analysis);

// Export > SDIF > Binary All... (selected == 0) or Binary Selected... (the selection runs): the name dialogue,
// exclusive creation, the write and its console lines. Writes nothing after a cancel, a refused name or, for
// the selection, when no run qualifies.
void sdif_binary(int selected);
