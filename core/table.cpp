// The partial table's state and the recompute operations that keep its derived values in step.
#include "core/table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/console.h"
#include "core/selection_state.h"
#include "core/settings.h"

// Stores the partials as lists of breakpoints, with side arrays that share their index, and
// recomputes the ranges, means, phases and normalised log-frequencies derived from them. Edits go
// through the append, replace, erase and move functions, which keep the arrays aligned; all but
// replacement also re-aim the pick registers. The recompute functions are separate steps: pitch
// ranges must be current before log-frequencies are refreshed. Most loops rely on no partial being
// empty, which check_import_sanity establishes by npoints and check_table tests.
std::int32_t partials = 0;
std::vector<std::int32_t> npoints;
std::vector<std::vector<Breakpoint>> parray;
std::vector<PartialEval> peval;
std::vector<XEntry> xarray;
CandidateList pcandidates;
CandidateList qcandidates;
Relaxed<std::int32_t> numbOfCands = 0;

Ranges ranges;
float& sndstart = ranges.sndstart;
float& sndlen = ranges.sndlen;
float& minfreq = ranges.minfreq;
float& maxfreq = ranges.maxfreq;
float& fspan = ranges.fspan;
float& logmaxfreq = ranges.logmaxfreq;
float& maxamp = ranges.maxamp;
float& minamp = ranges.minamp;
float& meant = ranges.meant;
float& floorAmp = ranges.floorAmp;

void reset_table() {
    partials = 0;
    npoints.clear();
    parray.clear();
    peval.clear();
    xarray.clear();
    pcandidates.fill(Candidate{});
    qcandidates.fill(Candidate{});
    numbOfCands = 0;
    ranges = Ranges{};
}

// Zero and negative amplitudes map to -140 dB, so the logarithm is taken of positive values only;
// 0.1 gives -20 dB.
double amp2db(double a) { return a > 0 ? 20.0 * std::log10(a) : -140.0; }

// Levels below -140 dB are raised to it, so the result does not fall below about 1e-7.
float db2amp(float d) { return std::pow(10.0f, std::max(d, -140.0f) / 20.0f); }

float continue_phase(const Breakpoint& prev, float time) {
    float c = (time - prev.time) * prev.freq;
    float whole;
    float frac = std::modf(c, &whole);
    float p = static_cast<float>(prev.phase / kTwoPi + frac);
    if (p >= 1.0f) p -= 1.0f;
    return static_cast<float>(p * kTwoPi);
}

// The first breakpoint keeps its phase and anchors the rest. The order must ascend, because each
// step reads the phase just written for its predecessor.
void continue_phases(std::vector<Breakpoint>& pts) {
    for (std::size_t i = 1; i < pts.size(); ++i) pts[i].phase = continue_phase(pts[i - 1], pts[i].time);
}

// Renews one field of partial i's breakpoints from breakpoint `from` on with value(pts, k), which may read the
// breakpoints before k as renewed: the partial is noted at the first value that changes, and only from there on
// is anything written.
template <class Value>
static void renew_field(int i, Renewal field, float Breakpoint::*member, std::size_t from, Value value) {
    auto& pts = parray[static_cast<std::size_t>(i)];
    for (std::size_t k = from; k < pts.size(); ++k) {
        const float v = value(pts, k);
        if (std::memcmp(&v, &(pts[k].*member), sizeof v) == 0) continue;
        note_partial_renewal(i, field);
        pts[k].*member = v;
        for (++k; k < pts.size(); ++k) pts[k].*member = value(pts, k);
        return;
    }
}

void renew_phases(int i) {
    renew_field(i, Renewal::phase, &Breakpoint::phase, 1, [](const std::vector<Breakpoint>& pts, std::size_t k) {
        return continue_phase(pts[k - 1], pts[k].time);
    });
}

// A lowest frequency below 1 Hz (a SPEAR text, the interactive reader's subsonic answer) is kept exact rather
// than truncated to 0 Hz, and ratios to it are taken in double precision, where a tiny one cannot overflow
// them: so the logarithmic axis stays finite and spans the table. From 1 Hz up the single-precision arithmetic
// stays as it is.
static bool below_one_hertz(float lo) { return lo > 0 && lo < 1; }

// logmaxfreq and fspan for a lowest frequency below 1 Hz; fspan saturates at the largest float.
static void set_subhertz_log_range() {
    // Frequencies of 1e-36 and 20000 Hz give a ratio of 2e40, beyond a float but not a double; its
    // base-2 logarithm, about 134, fits a float easily.
    double ratio = static_cast<double>(maxfreq) / minfreq;
    logmaxfreq = static_cast<float>(std::log2(ratio));
    fspan = static_cast<float>(std::min(ratio, static_cast<double>(std::numeric_limits<float>::max())));
}

// Normalised log-frequency of one frequency; 0 where the range is degenerate (one frequency, or none above 0 Hz),
// so that the logarithmic axis never sees NaN or infinity.
static float logfreq_of(float freq, float lo, float logrange) {
    // The negated comparisons also catch NaN, which would pass a plain "lo <= 0" test.
    if (!(lo > 0) || !(logrange > 0) || !(freq > 0)) return 0;
    float v = below_one_hertz(lo) ? static_cast<float>(std::log2(static_cast<double>(freq) / lo) / logrange)
                                  : static_cast<float>((std::log(freq / lo) / kLn2) / logrange);
    return std::isfinite(v) ? v : 0;
}

// Derives the time span, the logarithmic range and the mean interval after a table is filled.
// minfreq, maxfreq and maxamp are read here, not computed, so they must be set beforehand, and
// every partial needs at least one breakpoint. Returns -1 for an empty table and leaves the ranges
// untouched.
int global_parameters() {
    if (partials <= 0) {
        con.line("No valid partials to import: quitting program");
        return -1;
    }
    float first = parray[0].front().time, last = parray[0].back().time;
    for (int i = 0; i < partials; ++i) {
        first = std::min(first, parray[i].front().time);
        last = std::max(last, parray[i].back().time);
    }
    sndstart = first;
    // sndlen holds the latest time, not the distance from sndstart: a table running from 0.5 s to
    // 3 s stores 3.
    sndlen = last;
    con.printf("snd. start = %f\tsnd.length = %7.3f\n", sndstart, sndlen);
    con.printf("max. freq. = %8.2f\tmin. freq. = %8.2f\n", maxfreq, minfreq);
    con.printf("max. amp.  = %8.3f dB\n", maxamp);
    if (below_one_hertz(minfreq)) {
        set_subhertz_log_range();
    } else {
        fspan = maxfreq / minfreq;
        float r = static_cast<float>(std::log(static_cast<double>(maxfreq) / minfreq));
        logmaxfreq = static_cast<float>(r / kLn2);
    }
    double sum = 0;
    long long total = 0;
    for (int i = 0; i < partials; ++i) {
        auto& pts = parray[i];
        total += static_cast<long long>(pts.size());
        for (std::size_t j = 0; j < pts.size(); ++j) {
            // Needs the logmaxfreq computed above. With a range of 100 to 1600 Hz, which is four
            // octaves, 400 Hz lies two octaves up and gets 0.5.
            pts[j].logfreq = logfreq_of(pts[j].freq, minfreq, logmaxfreq);
            if (j > 0) sum += pts[j].time - pts[j - 1].time;
        }
    }
    // A partial has one interval fewer than it has breakpoints: sizes 5, 4 and 1 give 10 - 3 = 7.
    // When every partial has a single breakpoint this is 0, and the mean is set to 0 instead of
    // dividing.
    long long gaps = total - partials;
    meant = gaps > 0 ? static_cast<float>(sum / static_cast<double>(gaps)) : 0.0f;
    con.printf("Mean time interval between points = %f\n", meant);
    return 0;
}

// Writes value into a field of partial i, noting the partial first, only when it changes the field's bits, so
// that a refresh over the whole table notes only the partials it changes.
template <class T>
static void write_noted(int i, T& field, T value) {
    if (std::memcmp(&field, &value, sizeof(T)) == 0) return;
    note_partial_write(i);
    field = value;
}

void allocate_side_arrays() {
    std::size_t n = static_cast<std::size_t>(std::max(partials, 0)) + kSpareEntries;
    // Evaluation records are all blanked, whereas xarray is only lengthened and keeps its existing
    // entries.
    peval.assign(n, PartialEval{});
    if (xarray.size() < n) xarray.resize(n);
    numbOfCands = std::min(partials, 2047);
}

void averages(int count) {
    count = std::min(count, partials);
    if (static_cast<int>(peval.size()) < count) grow_side_arrays();
    for (int i = 0; i < count; ++i) {
        const auto& pts = parray[i];
        double sum = 0;
        for (const auto& b : pts) sum += b.freq;
        write_noted(i, peval[i].start, pts.front().time);
        write_noted(i, peval[i].dur, pts.back().time - pts.front().time);
        write_noted(i, peval[i].meanfreq, static_cast<float>(sum / static_cast<double>(pts.size())));
        if (dbp) con.printf("avg.f[3%d] = %f\n", i, peval[i].meanfreq);
    }
}

void reset_peval_spares() {
    for (int i = 0; i < partials && i < static_cast<int>(peval.size()); ++i) {
        write_noted(i, peval[i].reffreq, 0.0f);
        write_noted(i, peval[i].ratio, 0.0f);
    }
}

void compute_amp_range() {
    // The starting values are reversed so that the first breakpoint within them replaces both; an
    // empty table keeps them, with minamp above maxamp.
    minamp = 10000;
    maxamp = -10000;
    for (int i = 0; i < partials; ++i)
        for (const auto& b : parray[i]) {
            if (b.amp < minamp) minamp = b.amp;
            if (b.amp > maxamp) maxamp = b.amp;
        }
}

void recompute_times() {
    double sum = 0;
    long long count = 0;
    // 100000 s stands for "no start" only in an empty table: any partial's first time replaces it, however late.
    float earliest = partials > 0 ? parray[0].front().time : 100000, latest = 0;
    for (int i = 0; i < partials; ++i) {
        const auto& pts = parray[i];
        if (pts.front().time < earliest) earliest = pts.front().time;
        // Every breakpoint's time counts for the end, a lone breakpoint's too.
        if (pts.back().time > latest) latest = pts.back().time;
        for (std::size_t j = 1; j < pts.size(); ++j) {
            sum += pts[j].time - pts[j - 1].time;
            ++count;
        }
    }
    sndstart = earliest;
    sndlen = latest;
    meant = count > 0 ? static_cast<float>(sum / static_cast<double>(count)) : 0.0f;
    if (sndstart < 0) {
        float shift = sndstart;
        for (int i = 0; i < partials; ++i) {
            note_partial_write(i);
            for (auto& b : parray[i]) b.time -= shift;
        }
        sndlen -= shift;
        sndstart = 0;
    }
}

// A frequency truncated to whole hertz, saturated to the int range (an edit may scale frequencies that far).
static int whole_hz(float f) {
    // Converting a float outside the int range is undefined, so both ends are tested first. The
    // negated test sends NaN to the lowest int as well.
    if (!(f > -2147483648.0f)) return std::numeric_limits<int>::min();
    if (!(f < 2147483648.0f)) return std::numeric_limits<int>::max();
    return static_cast<int>(f);
}

void recompute_all_pitch() {
    if (partials <= 0) {
        minfreq = 22050;
        maxfreq = 0;
        return;
    }
    int lo = 22050, hi = 0;
    float lowest = 22050;
    for (int i = 0; i < partials; ++i)
        for (const auto& b : parray[i]) {
            if (b.freq < lo) lo = whole_hz(b.freq);
            if (b.freq > hi) hi = whole_hz(b.freq);
            lowest = std::min(lowest, b.freq);
        }
    minfreq = below_one_hertz(lowest) ? lowest : static_cast<float>(lo);
    maxfreq = static_cast<float>(hi);
    for (int i = 0; i < partials; ++i) {
        const auto& pts = parray[i];
        double sum = 0;
        for (const auto& b : pts) {
            sum += b.freq;
            if (b.freq < minfreq) minfreq = b.freq;
            if (b.freq > maxfreq) maxfreq = b.freq;
        }
        if (i < static_cast<int>(peval.size()))
            write_noted(i, peval[i].meanfreq, static_cast<float>(sum / static_cast<double>(pts.size())));
        if (below_one_hertz(minfreq)) {
            set_subhertz_log_range();
        } else {
            logmaxfreq = static_cast<float>(std::log(maxfreq / minfreq) / kLn2);
            fspan = maxfreq / minfreq;
        }
    }
}

void recompute_all_phase() {
    for (int i = 0; i < partials; ++i) {
        auto& pts = parray[i];
        bool any = std::any_of(pts.begin(), pts.end(), [](const Breakpoint& b) { return b.selected == 1; });
        if (any) renew_phases(i);
    }
}

void refresh_logfreq() {
    auto value = [](const std::vector<Breakpoint>& pts, std::size_t k) {
        return logfreq_of(pts[k].freq, minfreq, logmaxfreq);
    };
    for (int i = 0; i < partials; ++i) renew_field(i, Renewal::logfreq, &Breakpoint::logfreq, 0, value);
}

void set_point_flags(int i, int from, int to, std::uint16_t v) {
    auto& pts = parray[static_cast<std::size_t>(i)];
    bool noted = false;
    for (int j = std::max(from, 0); j <= to && j < static_cast<int>(pts.size()); ++j) {
        auto& flag = pts[static_cast<std::size_t>(j)].selected;
        if (flag == v) continue;
        if (!noted) note_partial_write(i), noted = true;
        flag = v;
    }
}

void set_partial_flag(int i, std::uint16_t v) { write_noted(i, peval[static_cast<std::size_t>(i)].selected, v); }

// Removes partials whose npoints entry is zero or negative and closes the gaps in order. With dbp
// off, the single pass does all the work and the loop after it finds nothing; with dbp on, that
// loop removes them one at a time and prints its moves. Only npoints and parray are compacted
// here, not the other side arrays.
void check_import_sanity() {
    for (int i = partials - 1; i >= 0; --i)
        if (npoints[i] <= 0) con.printf("Corrupt partial[%d] with %d points\n", i, npoints[i]);
    if (!dbp) {
        // One stable pass: the same table as removing one partial at a time, in time linear in the table (a
        // file with many missing tracks between present ones would otherwise take quadratic time). Every
        // partial that moves down has its phases renewed, as each move below does.
        int kept = 0;
        bool moving = false;
        for (int r = 0; r < partials; ++r) {
            if (npoints[r] <= 0) {
                moving = true;
                continue;
            }
            // Partials before the first gap stay in place and keep their imported phases. Counts
            // 3, 0, 5, 0, 2 become 3, 5, 2, 0, 0, with the second and third partial moved.
            if (moving) {
                npoints[kept] = npoints[r];
                parray[kept] = std::move(parray[r]);
                continue_phases(parray[kept]);
            }
            ++kept;
        }
        for (int k = kept; k < partials; ++k) npoints[k] = 0;
        // parray shrinks to the surviving partials, while npoints keeps its length with zeros in
        // the freed entries.
        parray.resize(static_cast<std::size_t>(kept));
        partials = kept;
    }
    // Going from the end down means that everything above index i is already valid when it moves.
    for (int i = partials - 1; i >= 0; --i) {
        if (npoints[i] > 0) continue;
        for (int k = i; k + 1 < partials; ++k) {
            if (dbp) {
                con.printf("k = %d\n", k);
                con.printf("Compacting partial # %4d\n", k);
            }
            npoints[k] = npoints[k + 1];
            parray[k] = std::move(parray[k + 1]);
            continue_phases(parray[k]);
        }
        parray.pop_back();
        npoints[partials - 1] = 0;
        --partials;
    }
    con.line("All corrupt partials removed");
}

int func1() {
    std::vector<char> odd(static_cast<std::size_t>(std::max(partials, 0)));
    for (std::size_t k = 1; k < odd.size(); k += 2) odd[k] = 1;
    erase_partials(odd);
    if (dbp)
        for (int k = 0; k < partials; ++k) con.printf("[%d]: %f\n", k, peval[static_cast<std::size_t>(k)].start);
    return 0;
}

// The later point comes before the earlier one in both argument pairs, and x1 must differ from x0.
// For x = 1.5 between (1, 100) and (2, 200) the call is (1.5, 2, 1, 200, 100) and gives 150.
float linear_interpolation(float x, float x1, float x0, float y1, float y0) {
    return ((x - x0) * (y1 - y0)) / (x1 - x0) + y0;
}

// Index of the first breakpoint of q at or after time t (size when none is), or -1 when p, b or q is out of range.
static int first_at_or_after(int b, int p, int q, float& t) {
    if (p < 0 || p >= partials || q < 0 || q >= partials) return -1;
    if (b < 0 || b >= static_cast<int>(parray[p].size())) return -1;
    t = parray[p][b].time;
    const auto& bq = parray[q];
    // The binary search relies on ascending times. With times 0, 1 and 2, a t of 1.5 gives index 2
    // and a t of 2.5 gives 3, the size.
    auto it = std::lower_bound(bq.begin(), bq.end(), t, [](const Breakpoint& x, float v) { return x.time < v; });
    return static_cast<int>(it - bq.begin());
}

// Gives the frequency of partial q at the time of breakpoint b of partial p. Times outside q take
// its nearest end value, and an index out of range gives 0. Partial q must have a breakpoint.
float linear_interpol(int b, int p, int q) {
    float t = 0;
    int j = first_at_or_after(b, p, q, t);
    if (j < 0) return 0;
    const auto& bq = parray[q];
    if (j == static_cast<int>(bq.size())) return bq.back().freq;
    // Past this line the two neighbours lie strictly on either side of t, so the interpolation
    // cannot divide by zero.
    if (j == 0 || bq[j].time == t) return bq[j].freq;
    return linear_interpolation(t, bq[j].time, bq[j - 1].time, bq[j].freq, bq[j - 1].freq);
}

// Follows the same path as linear_interpol for the level, but returns linear amplitude and
// interpolates in it rather than in decibels: halfway between 0 and -20 dB gives (1 + 0.1) / 2 =
// 0.55.
float linear_interpol_al(int b, int p, int q) {
    float t = 0;
    int j = first_at_or_after(b, p, q, t);
    if (j < 0) return 0;
    const auto& bq = parray[q];
    auto single = [](float amp) { return static_cast<float>(std::pow(10.0, std::max(amp, -140.0f) / 20.0)); };
    if (j == static_cast<int>(bq.size())) return single(bq.back().amp);
    if (j == 0 || bq[j].time == t) return single(bq[j].amp);
    return linear_interpolation(t, bq[j].time, bq[j - 1].time, db2amp(bq[j].amp), db2amp(bq[j - 1].amp));
}

void print_by_ref() {
    for (int i = 0; i < partials; ++i) {
        const auto& pts = parray[i];
        for (std::size_t j = 0; j < pts.size(); ++j)
            con.printf("[%d][%d]\t %f\t%f\t%f\n", i, static_cast<int>(j), pts[j].time, pts[j].freq, pts[j].amp);
        con.print("\n");
    }
}

void reserve_partials() {
    // Discards the old breakpoints and leaves every partial empty, with room for the count in
    // npoints; the table is not valid until these are filled. A negative count reserves nothing.
    parray.assign(static_cast<std::size_t>(std::max(partials, 0)), {});
    for (int i = 0; i < partials; ++i) parray[i].reserve(static_cast<std::size_t>(std::max(npoints[i], 0)));
}

// Lengthens only the arrays too short for the current partials, and then by kSpareEntries more, so
// that a run of appends does not resize them each time. Existing entries stay.
void grow_side_arrays() {
    std::size_t need = static_cast<std::size_t>(std::max(partials, 0));
    std::size_t grown = need + kSpareEntries;
    if (npoints.size() < need) npoints.resize(grown, 0);
    if (peval.size() < need) peval.resize(grown);
    if (xarray.size() < need) xarray.resize(grown);
}

namespace {

// The entries of a side array that describe partials 0..count-1 (at import it may not have them all yet).
template <class T>
std::size_t described(const std::vector<T>& v, int count) {
    return std::min(v.size(), static_cast<std::size_t>(std::max(count, 0)));
}

// Entry i leaves; the later ones move down and a blank entry fills the slot freed at the end, so that the array
// keeps its size and a partial appended later finds a blank entry.
template <class T>
void erase_entry(std::vector<T>& v, int i, int count) {
    std::size_t end = described(v, count);
    if (static_cast<std::size_t>(i) >= end) return;
    // Removing index 1 of a, b, c, d with a count of 4 gives a, c, d and a blank; entries from
    // index 4 on are not touched.
    std::move(v.begin() + i + 1, v.begin() + static_cast<std::ptrdiff_t>(end), v.begin() + i);
    v[end - 1] = T{};
}

// Entries below count whose partial stays move down to their new index in one pass (to[r] < 0: the partial
// leaves); the slots freed at the end become blank.
template <class T>
void compact_entries(std::vector<T>& v, const std::vector<int>& to, int count) {
    std::size_t end = described(v, count), w = 0;
    // The write index does not pass the read index, so no entry is overwritten before it has
    // moved.
    for (std::size_t r = 0; r < end; ++r)
        if (to[r] >= 0) v[w++] = std::move(v[r]);
    for (; w < end; ++w) v[w] = T{};
}

template <class T>
void rotate_to_end(std::vector<T>& v, int i, int count) {
    std::size_t end = described(v, count);
    if (static_cast<std::size_t>(i) >= end) return;
    // Turns the range left by one: index 1 of a, b, c, d gives a, c, d, b, and the order of the
    // others is kept.
    std::rotate(v.begin() + i, v.begin() + i + 1, v.begin() + static_cast<std::ptrdiff_t>(end));
}

}  // namespace

PartialRecords records_of(int i) {
    PartialRecords r;
    // A negative index, or an array too short for it, leaves the matching record at its default.
    if (i < 0) return r;
    std::size_t k = static_cast<std::size_t>(i);
    if (k < peval.size()) r.eval = peval[k];
    if (k < xarray.size()) r.x = xarray[k];
    return r;
}

void append_partial(std::vector<Breakpoint> pts, const PartialRecords& records) {
    int slot = partials;
    // A stale register naming the slot (or one beyond it) would otherwise pick the new partial.
    repoint_picks([slot](std::int32_t& p, std::int32_t&) {
        if (p >= slot) p = -1;
    });
    parray.push_back(std::move(pts));
    ++partials;
    // The count must rise first, because the growth is measured against partials; otherwise the
    // writes to the new slot could fall outside the side arrays.
    grow_side_arrays();
    npoints[slot] = static_cast<std::int32_t>(parray.back().size());
    peval[slot] = records.eval;
    xarray[slot] = records.x;
}

void replace_partial(int i, std::vector<Breakpoint> pts) {
    if (i < 0 || i >= partials) return;
    note_partial_write(i);
    parray[static_cast<std::size_t>(i)] = std::move(pts);
    npoints[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(parray[static_cast<std::size_t>(i)].size());
}

void erase_partial(int i) {
    if (i < 0 || i >= partials) return;
    note_partial_removal(i);
    int count = partials;
    parray.erase(parray.begin() + i);
    erase_entry(npoints, i, count);
    erase_entry(peval, i, count);
    erase_entry(xarray, i, count);
    --partials;
    repoint_picks([i](std::int32_t& p, std::int32_t&) {
        if (p == i) p = -1;
        else if (p > i) --p;
    });
}

void erase_partials(const std::vector<char>& gone) {
    int count = partials;
    std::vector<int> to(static_cast<std::size_t>(std::max(count, 0)));
    int kept = 0;
    for (std::size_t r = 0; r < to.size(); ++r) to[r] = gone[r] ? -1 : kept++;
    if (kept == count) return;
    note_partials_removal(gone);
    for (int r = 0; r < count; ++r) {
        int w = to[static_cast<std::size_t>(r)];
        if (w >= 0 && w != r) parray[static_cast<std::size_t>(w)] = std::move(parray[static_cast<std::size_t>(r)]);
    }
    parray.resize(static_cast<std::size_t>(kept));
    compact_entries(npoints, to, count);
    compact_entries(peval, to, count);
    compact_entries(xarray, to, count);
    partials = kept;
    int removed = count - kept;
    repoint_picks([&](std::int32_t& p, std::int32_t&) {
        p = p < count ? to[static_cast<std::size_t>(p)] : p - removed;
    });
}

void move_partial_to_end(int i) {
    if (i < 0 || i >= partials) return;
    note_partial_move_to_end(i);
    grow_side_arrays();
    int count = partials;
    rotate_to_end(parray, i, count);
    rotate_to_end(npoints, i, count);
    rotate_to_end(peval, i, count);
    rotate_to_end(xarray, i, count);
    repoint_picks([i, count](std::int32_t& p, std::int32_t&) {
        if (p == i) p = count - 1;
        else if (p > i && p < count) --p;
    });
}

// Checks the table's rules in order and returns the text of the first one broken. Sizes come
// first, since the later tests index the arrays by partial.
const char* check_table() {
    if (partials < 0 || static_cast<std::size_t>(partials) != parray.size()) return "partials != parray.size()";
    std::size_t n = static_cast<std::size_t>(partials);
    if (npoints.size() < n || peval.size() < n || xarray.size() < n)
        return "a side array holds fewer than partials entries";
    for (std::size_t i = 0; i < n; ++i) {
        const auto& pts = parray[i];
        if (pts.empty()) return "a partial has no breakpoints";
        if (static_cast<std::size_t>(npoints[i]) != pts.size()) return "npoints disagrees with parray";
        for (std::size_t j = 0; j < pts.size(); ++j) {
            const auto& b = pts[j];
            if (!std::isfinite(b.time) || !std::isfinite(b.freq) || !std::isfinite(b.amp) ||
                !std::isfinite(b.phase) || !std::isfinite(b.logfreq))
                return "a breakpoint holds NaN or infinity";
            // Equal neighbouring times are allowed, so an interval may be zero.
            if (j > 0 && b.time < pts[j - 1].time) return "times do not ascend";
        }
    }
    return "";
}
