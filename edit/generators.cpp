// Replicate, arbitrary partials and artificial harmonics: new partials made from the selected runs.
#include "edit/generators.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/console.h"
#include "core/numeric.h"
#include "core/ratio.h"
#include "core/selection_state.h"
#include "core/settings.h"
#include "core/sysinfo.h"
#include "core/table.h"
#include "edit/transform_support.h"

namespace {

using Points = std::vector<Breakpoint>;

const Breakpoint& source_point(const Run& r, int k) {
    return parray[static_cast<std::size_t>(r.partial)][static_cast<std::size_t>(r.first + k)];
}

int run_length(const Run& r) { return r.last - r.first + 1; }

// Whether `per_run` copies of every run fit in memory, the table and every side array growing with them;
// otherwise prints "Not enough memory for N new partials; nothing generated" and returns false.
bool generation_fits_or_report(const std::vector<Run>& runs, std::size_t per_run) {
    std::size_t points = 0;
    for (const auto& r : runs) points += static_cast<std::size_t>(run_length(r));
    const double count = static_cast<double>(runs.size()) * static_cast<double>(per_run);
    // Each new partial: its points (once made, once in the table while they move), its vector in both places
    // and one entry of every side array.
    const double per_partial = 2.0 * sizeof(Points) + sizeof(std::int32_t) + sizeof(PartialEval) + sizeof(XEntry) +
                               2.0 * sizeof(Candidate);
    const double bytes =
        count * per_partial + static_cast<double>(points) * static_cast<double>(per_run) * sizeof(Breakpoint);
    if (count + partials <= INT32_MAX - kSpareEntries && bytes <= static_cast<double>(memory_for_new_data()))
        return true;
    con.refuse(format("Not enough memory for %.0f new partials; nothing generated", count));
    return false;
}

// Whether every new point lies within the table's bounds; otherwise prints the refusal for `what`.
bool made_in_bounds_or_report(const std::vector<Points>& made, const char* what) {
    bool in_bounds = true;
    for (const auto& p : made)
        for (const auto& b : p)
            in_bounds = in_bounds && within_file_bounds(b.time) && within_file_bounds(b.freq) && level_in_bounds(b.amp);
    return results_in_bounds_or_report(in_bounds, what);
}

// Appends the new partials in order, each with blank records (no partial flag, no load-time identity). Every side
// array grows with the table, room for the whole batch being made once.
void append_new_partials(std::vector<Points>& made) {
    std::size_t total = static_cast<std::size_t>(partials) + made.size();
    parray.reserve(total);
    npoints.reserve(total + kSpareEntries);
    peval.reserve(total + kSpareEntries);
    xarray.reserve(total + kSpareEntries);
    for (auto& p : made) append_partial(std::move(p));
    made.clear();
    numbOfCands = std::min(partials, 2047);  // live playback walks this many partials
}

void print_point_counts() {
    for (int i = 0; i < partials; ++i) con.printf("npoints[%d] = %d\n", i, npoints[static_cast<std::size_t>(i)]);
}

void print_new_point_counts(int old) {
    for (int m = old; m < partials; ++m) con.printf("m = %d\tnpoints[%d] = %d\n", m, m, npoints[static_cast<std::size_t>(m)]);
}

// Marks every breakpoint of the partials from `old` on, which then become the selection.
void select_new_partials(int old) {
    for (int m = old; m < partials; ++m) {
        auto& pts = parray[static_cast<std::size_t>(m)];
        for (std::size_t j = 0; j < pts.size(); ++j) {
            pts[j].selected = 1;
            if (dbp) con.printf("freq[%d][%d] = %f\n", m, static_cast<int>(j), pts[j].freq);
        }
    }
    selected = 1;
    sweepSelect = 1;
}

// Copies of every run, one per ratio, run by run: time kept, frequency times the ratio and then divided by
// `divisor`, amplitude raised by the factor's level; the other fields are 0.
std::vector<Points> transposed_copies(const std::vector<Run>& runs, const std::vector<float>& ratios,
                                      const std::vector<float>& factors, float divisor = 1) {
    std::vector<Points> made;
    made.reserve(runs.size() * ratios.size());
    for (const auto& r : runs)
        for (std::size_t l = 0; l < ratios.size(); ++l) {
            Points p(static_cast<std::size_t>(run_length(r)));
            double level = amp2db(factors[l]);
            for (int k = 0; k < run_length(r); ++k) {
                const Breakpoint& s = source_point(r, k);
                auto& b = p[static_cast<std::size_t>(k)];
                b.time = s.time;
                b.freq = s.freq * ratios[l] / divisor;
                b.amp = static_cast<float>(s.amp + level);
            }
            made.push_back(std::move(p));
        }
    return made;
}

// J0(x - 2) squared, held as a float, then halved and divided by the ratio.
double bessel_factor(int x, double ratio) {
    double j = bessj0(static_cast<double>(x - 2));
    return static_cast<float>(j * j) * 0.5 / ratio;
}

bool is_decay_letter(const std::string& w) { return w == "c" || w == "r" || w == "q" || w == "e" || w == "b"; }

// The multipliers that make sense: none at 1 or at most 0.0001, and no repeats; the rest keep their order.
std::vector<float> clean_multipliers(const std::vector<float>& raw) {
    std::vector<float> kept, out;
    for (float v : raw) {
        // Nothing that is not a finite number reaches the table.
        if (v == 1 || v <= 0.0001f || !std::isfinite(v)) {
            if (dbp) con.line("Nonsense");
            continue;
        }
        kept.push_back(v);
    }
    for (float v : kept) {
        if (std::find(out.begin(), out.end(), v) != out.end()) {
            if (dbp) con.line("Duplicate");
            continue;
        }
        out.push_back(v);
    }
    return out;
}

}  // namespace

void replicate_selections(const std::string& text) {
    con.printf("sndlen = %f\n", sndlen);
    float end = sndlen + meant;
    double dest = text.starts_with("-1") ? end : std::atof(text.c_str());
    if (!std::isfinite(dest) || (dest <= 0 && !text.starts_with("0."))) {
        con.refuse(format("Bad value for time: %s", text.c_str()));
        return;
    }
    float paste = static_cast<float>(std::min(dest, static_cast<double>(end)));
    con.printf("Paste replica @: %f secs.\n", paste);
    std::vector<Run> runs = source_runs(3);
    con.printf("%d source candidates\n", static_cast<int>(runs.size()));
    print_candidates(runs);
    float earliest = sndlen;
    for (const auto& r : runs) earliest = std::min(earliest, source_point(r, 0).time);
    if (!generation_fits_or_report(runs, 1)) return;
    std::vector<Points> made;
    made.reserve(runs.size());
    for (const auto& r : runs) {
        Points p(static_cast<std::size_t>(run_length(r)));
        for (int k = 0; k < run_length(r); ++k) {
            const Breakpoint& s = source_point(r, k);
            auto& b = p[static_cast<std::size_t>(k)];
            b.time = s.time + paste - earliest;
            b.freq = s.freq;
            b.amp = s.amp;
            b.logfreq = s.logfreq;
            b.selected = 1;
        }
        made.push_back(std::move(p));
    }
    if (!made_in_bounds_or_report(made, "time")) return;
    if (flat) deselect_all();
    int old = partials;
    append_new_partials(made);
    if (dbp) {
        print_point_counts();
        print_new_point_counts(old);
        con.printf("T = %f\n", earliest);
        for (int m = old; m < partials; ++m) {
            const auto& pts = parray[static_cast<std::size_t>(m)];
            for (std::size_t j = 0; j < pts.size(); ++j)
                con.printf("time[%d][%d] = %f\n", m, static_cast<int>(j), pts[j].time - sndstart);
        }
    }
    selected = 1;
    sweepSelect = 1;
    recompute_times();
    recompute_all_pitch();
    recompute_all_phase();  // the copies are selected, so their phases are continued from 0
    averages(partials);
}

void arbitrary_partials(const std::string& line) {
    // Words end at single spaces; the last word ends at the newline, or at the end of a line that came without.
    std::string text = line.substr(0, line.find('\n'));
    std::vector<std::string> words;
    for (std::size_t from = 0;;) {
        std::size_t space = text.find(' ', from);
        words.push_back(text.substr(from, space == std::string::npos ? std::string::npos : space - from));
        if (space == std::string::npos) break;
        from = space + 1;
    }
    std::vector<float> raw;
    for (std::size_t w = 0; w + 1 < words.size(); ++w) raw.push_back(string2ratio(words[w]));
    // The last word is the decay letter or, failing that, one more multiplier: read like the others, so that a
    // fraction or an interval name there means what it means elsewhere on the line.
    std::string decay = "c";
    if (is_decay_letter(words.back())) decay = words.back();
    else raw.push_back(string2ratio(words.back()));
    std::vector<float> mult = clean_multipliers(raw);
    int per_run = static_cast<int>(mult.size());
    con.printf("New partials per candidate: %d\n", per_run);
    if (verbose) {
        for (int l = 0; l < per_run; ++l) con.printf("Freq. multiplyer%d = %f\n", l + 1, mult[static_cast<std::size_t>(l)]);
        con.printf("amp. envelope = %s\n", decay.c_str());
    }
    std::vector<float> afac(mult.size());
    for (int l = 0; l < per_run; ++l) {
        auto& f = afac[static_cast<std::size_t>(l)];
        double m = mult[static_cast<std::size_t>(l)];
        switch (decay[0]) {
            case 'c': f = 1; if (dbp) con.printf("AFAC = %f\n", f); break;
            case 'r': f = l == 0 ? 1.0f : static_cast<float>(1.0 / m); break;
            case 'q': f = static_cast<float>(1.0 / ((m + 1) * (m + 1))); break;
            case 'e': f = std::exp(-static_cast<float>(l)); if (dbp) con.printf("AFAC = %f\n", f); break;
            default: f = static_cast<float>(bessel_factor(l, m)); if (dbp) con.printf("AFAC[%d] = %f\n", l, f);
        }
    }
    con.print("\n");
    std::vector<Run> runs = source_runs(3);
    int nruns = static_cast<int>(runs.size());
    con.printf("%d source candidates\n", nruns);
    print_candidates(runs);
    con.printf("%d source candidates\n", nruns);
    con.printf("%d new partials per candidate\n", per_run);
    int old = partials;
    con.printf("Old partials: %d\tNew partials: %.0f\n", old, static_cast<double>(nruns) * per_run);
    if (!generation_fits_or_report(runs, mult.size())) return;
    std::vector<Points> made = transposed_copies(runs, mult, afac);
    if (!made_in_bounds_or_report(made, "multiplier")) return;
    append_new_partials(made);
    if (dbp) {
        print_point_counts();
        print_new_point_counts(old);
    }
    con.printf("OLD: %d\tGENERATED: %d\tNEW: %d\n", old, partials - old, partials);
    if (dbp) {
        for (int c = 0; c < nruns; ++c)
            for (int l = 0; l < per_run; ++l) {
                con.printf("m = %d\n", old + c * per_run + l);
                con.printf("l = %d\t r = %d\tafac = %f\n", l, 1, afac[static_cast<std::size_t>(l)]);
            }
    }
    if (flat) deselect_all();
    select_new_partials(old);
    recompute_all_pitch();
    refresh_logfreq();
    recompute_all_phase();
    averages(partials);
    compute_amp_range();  // the copies' levels may lie outside the old range
    if (dbp)
        for (int i = 0; i < partials; ++i) con.printf("#[%d]:\t%d points\n", i, npoints[static_cast<std::size_t>(i)]);
}

std::string harmonics_number_refusal(int number) {
    if (number > kMaxHarmonics) return "Maximum of 511 new harmonics exceeded!";
    return {};
}

std::string harmonics_type_refusal(int number, char type) {
    if (type != 'a' && type != 'e' && type != 'o' && type != 'p')
        return format("Unknown harmonics type '%c': use a, e, o or p", type);
    if (number < 1 && type != 'p') return "The number of harmonics must be at least 1";
    return {};
}

int harmonics_made(int number, char type, int order) {
    if (type != 'p') return number;
    return std::min(std::clamp(number, 1, 20), 33 - order);
}

std::string harmonics_order_refusal(int number, char type, int order) {
    // The source is harmonic `order` of its tone: the frequency rule divides by it and reads the lists below it.
    if (order < 1) return "Order must be a non-zero positive integer";
    if (type == 'e' && !is_it_even(order)) return "Source partial's order isn't an even number";
    if (type == 'o' && !is_it_odd(order)) return "Source partial's order isn't an odd number";
    if (type == 'p' && !is_it_prime(order)) return "Source partial's order isn't a prime number";
    // The table of harmonic numbers ends at entry 32: beyond it there is no ratio to build on.
    if (type == 'p' && order > 32) return "Source partial's order is beyond the table of harmonic numbers";
    if (order > kHarmonicListSize - harmonics_made(number, type, order))
        return format("Order and number of harmonics together may not exceed %d", kHarmonicListSize);
    return {};
}

std::string harmonics_decay_refusal(char decay) {
    if (std::string_view("bceirlq").find(decay) == std::string_view::npos)
        return "Invalid argument for f_decay (c, l, r, q, e, b)";
    return {};
}

void artificial_harmonics(int number, char type, int order, char decay) {
    std::string first = harmonics_number_refusal(number);
    if (first.empty() && number < 1 && type != 'p') first = "The number of harmonics must be at least 1";
    if (!first.empty()) {
        con.refuse(first);
        return;
    }
    std::vector<Run> runs = source_runs(3);
    int nruns = static_cast<int>(runs.size());
    con.printf("%d source candidates\n", nruns);
    print_candidates(runs);
    // An order below 1 is said before an unknown type.
    const std::string order_why = harmonics_order_refusal(number, type, order);
    for (const std::string& why : {order < 1 ? order_why : std::string(), harmonics_type_refusal(number, type),
                                   order_why, harmonics_decay_refusal(decay)})
        if (!why.empty()) {
            con.refuse(why);
            return;
        }
    number = harmonics_made(number, type, order);
    int size = order + number;
    // One entry more than the harmonics use: the q decay reads the ratio after each factor's own.
    std::vector<float> ratio(static_cast<std::size_t>(size) + 1);
    for (int k = 0; k <= size; ++k) {
        auto& r = ratio[static_cast<std::size_t>(k)];
        switch (type) {
            case 'a': r = static_cast<float>(k + 1); break;
            case 'e': r = static_cast<float>(2 * k + 2); break;
            case 'o': r = static_cast<float>(2 * k + 1); break;
            default:
                r = static_cast<float>(prime(k));
                if (dbp && k < size) con.printf("ffac[%d] = %f\n", k, r);
        }
    }
    std::vector<float> afac(static_cast<std::size_t>(size));
    for (int k = 0; k < size; ++k) {
        auto& f = afac[static_cast<std::size_t>(k)];
        double r = ratio[static_cast<std::size_t>(k)];
        switch (decay) {
            case 'b': f = static_cast<float>(bessel_factor(k, r)); if (dbp) con.printf("AFAC[%d] = %f\n", k, f); break;
            case 'c': f = 1; if (dbp) con.printf("AFAC = %f\n", f); break;
            case 'e':
                f = static_cast<float>(std::exp(-static_cast<double>(k)));
                if (dbp) con.printf("AFAC = %f\n", f);
                break;
            case 'r':
            case 'l':
            case 'i': f = k == 0 ? 1.0f : static_cast<float>(1.0 / r); break;
            case 'q': {
                double next = ratio[static_cast<std::size_t>(k + 1)];
                f = static_cast<float>(1.0 / (next * next));
                break;
            }
            default: return;  // refused above
        }
    }
    con.print("\n");
    con.printf("%d source candidates\n", nruns);
    con.printf("%d new partials per candidate\n", number);
    int old = partials;
    con.printf("Old partials: %d\tNew partials: %.0f\n", old, static_cast<double>(nruns) * number);
    if (!generation_fits_or_report(runs, static_cast<std::size_t>(number))) return;
    // Harmonic l lies at source * ratio[order + l] / order; its level comes from the neighbouring entry
    // order + l - 1.
    std::vector<float> ratios(static_cast<std::size_t>(number)), factors(static_cast<std::size_t>(number));
    for (int l = 0; l < number; ++l) {
        ratios[static_cast<std::size_t>(l)] = ratio[static_cast<std::size_t>(order + l)];
        factors[static_cast<std::size_t>(l)] = afac[static_cast<std::size_t>(order + l - 1)];
    }
    std::vector<Points> made = transposed_copies(runs, ratios, factors, static_cast<float>(order));
    if (!made_in_bounds_or_report(made, "harmonics")) return;
    append_new_partials(made);
    if (dbp) {
        print_point_counts();
        print_new_point_counts(old);
    }
    con.printf("OLD: %d\tGENERATED: %d\tNEW: %d\n", old, partials - old, partials);
    if (dbp) {
        for (int c = 0; c < nruns; ++c)
            for (int l = 0; l < number; ++l) {
                con.printf("m = %d\n", old + c * number + l);
                con.printf("l = %d\t r = %d\tafac = %f\n", l, order, factors[static_cast<std::size_t>(l)]);
            }
    }
    // Only the old selection is marked here, so the new partials keep their phases of 0.
    recompute_all_pitch();
    refresh_logfreq();
    recompute_all_phase();
    averages(partials);
    compute_amp_range();  // the harmonics' levels may lie outside the old range
    if (flat) deselect_all();
    select_new_partials(old);
}
