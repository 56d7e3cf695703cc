// The LISP partial-list exports: every partial, or the selection runs, as "( PARTIALS n ( POINTS k t f a ...) )".
#pragma once

#include <string>

#include "formats/export_file.h"

// Asks for a name without extension and writes every partial to it with ".pt" appended; the full name goes
// into `fname` before the existence check. A cancelled, too short or refused name writes nothing.
void audiosculpt3d(std::string& fname);
// Asks for a name without suffix and writes the selection runs to it with ".pt" appended.
void audiosculpt3ds();

// Writes partials 0..count-1 into the freshly created file.
void audiosculpt3d_c(ExportFile& out, int count);
// Writes the selection runs of partials 0..count-1, printing each run's record; returns the number of runs
// written, 0 (after the "nothing to export" lines, nothing written) when no run qualifies.
int audiosculpt3ds_c(ExportFile& out, int count);
