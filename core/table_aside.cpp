// Holding the partial table aside and putting it back.
#include "core/table_aside.h"

#include <utility>

// Moves the global table's vectors into a caller's holder and later back, copying the counts,
// ranges and fixed candidate arrays.
void take_table_aside(TableAside& aside) {
    aside.partials = partials;
    aside.npoints = std::move(npoints);
    aside.parray = std::move(parray);
    aside.peval = std::move(peval);
    aside.xarray = std::move(xarray);
    aside.ranges = ranges;
    aside.pcandidates = pcandidates;
    aside.qcandidates = qcandidates;
    aside.numbOfCands = numbOfCands;
    // Without this, partials and the ranges would still describe the breakpoints just moved out.
    reset_table();
}

// Works once per take, since the holder gives up its vectors here.
void put_table_back(TableAside& aside) {
    partials = aside.partials;
    npoints = std::move(aside.npoints);
    parray = std::move(aside.parray);
    peval = std::move(aside.peval);
    xarray = std::move(aside.xarray);
    ranges = aside.ranges;
    pcandidates = aside.pcandidates;
    qcandidates = aside.qcandidates;
    numbOfCands = aside.numbOfCands;
}
