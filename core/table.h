// The partial table: breakpoints, per-partial side arrays, global ranges and the operations that keep them in step.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/relaxed.h"

// One point of a partial.
struct Breakpoint {
    float time = 0;           // seconds from the start of the analysis
    float freq = 0;           // Hz
    float amp = 0;            // dB re linear 1.0; -140 is silence
    float phase = 0;          // radians in [0, 2*pi)
    float logfreq = 0;        // log2(freq / minfreq) / logmaxfreq: 0 at the lowest, 1 at the highest frequency
    std::uint16_t selected = 0;  // 1 = selected; any other value counts as not selected
};

// One evaluation record per partial (index = partial index).
struct PartialEval {
    float start = 0;          // time of the first breakpoint (s)
    float dur = 0;            // last time minus first time (s)
    float meanfreq = 0;       // arithmetic mean of the breakpoint frequencies (Hz)
    float reffreq = 0;        // harmonise gesture scratch: remembered mean target frequency (Hz)
    float ratio = 0;          // harmonise gesture scratch: frequency ratio to the source
    std::uint16_t selected = 0;  // partial selection flag, 1 = selected
};

// Load-time identity of a partial: its index when read, and 0.
struct XEntry {
    std::int32_t index = 0;
    std::int32_t zero = 0;
};

// One live-playback sample of a partial; entry i always describes partial i. The window or MIDI thread writes
// the lists while a live generator's audio thread reads them, so every field is a relaxed single word, and the
// lists are fixed arrays that no edit reallocates.
struct Candidate {
    Relaxed<float> time = 0;           // the moment it describes (s)
    Relaxed<float> freq = 0;           // Hz
    Relaxed<float> amp = 0;            // linear, already multiplied by the live gain
    Relaxed<float> phase = 0;          // radians; written only by the SDIF export
    Relaxed<std::uint8_t> active = 0;  // 1 = the partial sounds at that moment
};

// Invariants, held after every load and edit:
//  - partials == parray.size(), and npoints[i] == parray[i].size() for every i < partials;
//  - every partial has at least one breakpoint and its times ascend;
//  - amp is in dB everywhere in the table;
//  - npoints, peval and xarray hold at least `partials` entries.
extern std::int32_t partials;                        // number of partials in the table
extern std::vector<std::int32_t> npoints;            // breakpoints of partial i (partials + spare entries)
extern std::vector<std::vector<Breakpoint>> parray;  // breakpoints of partial i, exactly npoints[i] of them
extern std::vector<PartialEval> peval;               // evaluation records (partials + 100 at load)
extern std::vector<XEntry> xarray;                   // load-time indices (partials + 100 at load)
constexpr int kMaxLiveCandidates = 2048;             // entries of a candidate list; partials beyond 2047 are not heard
using CandidateList = std::array<Candidate, kMaxLiveCandidates>;
extern CandidateList pcandidates;                    // cursor generator's candidate list
extern CandidateList qcandidates;                    // zone generator's and SDIF export's candidate list
extern Relaxed<std::int32_t> numbOfCands;            // leading candidate entries in use: min(partials, 2047)

// Global ranges, derived from the table; defaults are those before a file is read.
struct Ranges {
    float sndstart = 0;       // earliest start time (s)
    float sndlen = 0;         // latest end time (s): an end time, not a length
    float minfreq = 22050;    // lowest frequency, truncated to whole Hz by recompute_all_pitch (exact below 1 Hz)
    float maxfreq = 1;        // highest frequency (Hz)
    float fspan = 0;          // maxfreq / minfreq
    float logmaxfreq = 0;     // log2(maxfreq / minfreq)
    float maxamp = -200;      // highest amplitude (dB)
    float minamp = 0;         // lowest amplitude (dB)
    float meant = 0;          // mean time between consecutive breakpoints (s)
    float floorAmp = -90;     // display floor (dB), moved by the keyboard
};
extern Ranges ranges;
extern float& sndstart;
extern float& sndlen;
extern float& minfreq;
extern float& maxfreq;
extern float& fspan;
extern float& logmaxfreq;
extern float& maxamp;
extern float& minamp;
extern float& meant;
extern float& floorAmp;

constexpr int kSpareEntries = 100;  // spare entries allocated beyond `partials` in the side arrays
constexpr double kTwoPi = 6.283185307179586;
constexpr double kLn2 = 0.69314718;

// Resets the table and the ranges to their start-up defaults (empty table).
void reset_table();

// Level conversions between linear amplitude and the table's decibels.
double amp2db(double a);
float db2amp(float d);

// Phase of a breakpoint continued from the one before it, from their times and the earlier frequency.
float continue_phase(const Breakpoint& prev, float time);
// Renews the phases of breakpoints 1.. of a partial from the first breakpoint's phase.
void continue_phases(std::vector<Breakpoint>& bps);
// The same for partial i of the table, noting it first only when a phase changes (the renewal after a removal
// or a refresh then costs an undo step nothing where the phases already run on).
void renew_phases(int i);

// First evaluation after a load: ranges, logfreq of every breakpoint, meant. Prints the range lines.
// Returns -1 (after its message) when the table is empty, else 0.
int global_parameters();
// Allocates peval with partials + 100 zero-filled entries (the candidate lists are fixed arrays).
void allocate_side_arrays();
// Fills start, dur and meanfreq of records 0..count-1.
void averages(int count);
void reset_peval_spares();
// Recomputes minamp and maxamp over every breakpoint.
void compute_amp_range();
// sndstart, sndlen (the latest time of any breakpoint) and meant from the table; a table starting before 0 is
// moved to start at 0.
void recompute_times();
void recompute_all_pitch();
void recompute_all_phase();  // phases of the partials holding a selection, each noted first
// logfreq of every breakpoint from the current minfreq and logmaxfreq.
void refresh_logfreq();
// Selection flags, each partial noted before the first flag of it that changes (a flag already v is left alone):
// breakpoints [from, to] of partial i, and the record of partial i (peval holds an entry for it).
void set_point_flags(int i, int from, int to, std::uint16_t v);
void set_partial_flag(int i, std::uint16_t v);
// Reports and removes partials with no breakpoints.
void check_import_sanity();
// Keeps partials 0, 2, 4, ...; returns 0.
int func1();
float linear_interpol(int b, int p, int q);
float linear_interpol_al(int b, int p, int q);
float linear_interpolation(float x, float x1, float x0, float y1, float y0);
void print_by_ref();

// Makes `partials` empty partials with room for npoints[i] breakpoints each, for a reader to append to.
void reserve_partials();
// Grows the side arrays so that each holds at least `partials` entries (plus the spare entries when it grows).
void grow_side_arrays();

// Reshaping the table. Whatever a partial carries besides its breakpoints moves with it: its breakpoint count,
// its evaluation record (with the partial selection flag) and its load-time identity, and the pick registers
// naming its breakpoints. So after an edit no flag or pick lands on a partial the user did not choose. The
// candidate lists are left alone: playback rewrites them, and the audio threads may be reading them.

// What a partial carries besides its breakpoints. A partial made by an edit (or a generator) arrives with a
// fresh record: unselected, and with no load-time index (-1).
struct PartialRecords {
    PartialEval eval;
    XEntry x{-1, 0};
};
// The records of partial i.
PartialRecords records_of(int i);
// Appends a partial with the given breakpoints and records, keeping npoints and the side arrays in step.
void append_partial(std::vector<Breakpoint> bps, const PartialRecords& records = {});
// Gives partial i new breakpoints, keeping npoints in step; its records and picks stay as they are.
void replace_partial(int i, std::vector<Breakpoint> bps);
// Removes partial i: the later partials move down one place with their records; picks on i are emptied.
void erase_partial(int i);
// Removes every partial i with gone[i] set, in one pass that keeps the order of the others; otherwise as
// erase_partial. gone holds at least `partials` entries.
void erase_partials(const std::vector<char>& gone);
// Moves partial i with its records and picks to the last slot; the later partials move down one place.
void move_partial_to_end(int i);
// About to write partial i (its breakpoints or its side-array entries): an undo step that records only the
// partials its command notes copies it now. Costs a test when no such step is open.
void note_partial_write(int i);
// The fields of a breakpoint that refreshes renew from the others: the phase continued along its partial, and
// logfreq from its frequency and the table's range.
enum class Renewal { phase, logfreq };
constexpr std::size_t kRenewals = 2;
// Only that field of partial i's breakpoints is about to be renewed (renew_phases and refresh_logfreq make this
// note): such a step keeps the field alone.
void note_partial_renewal(int i, Renewal field);
// Partial i (or every partial i with gone[i] set) is about to be removed, or partial i is about to move to the
// last slot: such a step copies the partials that leave and follows the others to their new places. The
// reshaping calls above make these notes themselves.
void note_partial_removal(int i);
void note_partials_removal(const std::vector<char>& gone);
void note_partial_move_to_end(int i);

// Returns a description of the first broken invariant, or an empty string when the table is sound.
const char* check_table();
