// The partial table held aside whole while another file is read in its place, so that a failed reading can put
// it back as it was.
#pragma once

#include <cstdint>
#include <vector>

#include "core/table.h"

// Everything a reader and the evaluation after it fill: the table, its side arrays, the ranges and the
// candidate lists with their count.
struct TableAside {
    std::int32_t partials = 0;
    std::vector<std::int32_t> npoints;
    std::vector<std::vector<Breakpoint>> parray;
    std::vector<PartialEval> peval;
    std::vector<XEntry> xarray;
    Ranges ranges;
    CandidateList pcandidates;
    CandidateList qcandidates;
    std::int32_t numbOfCands = 0;
};

// Moves the table out, leaving it empty with the start-up defaults (as reset_table does). Never throws.
void take_table_aside(TableAside& aside);
// Moves the table held aside back in place of whatever the table holds now. Never throws.
void put_table_back(TableAside& aside);
