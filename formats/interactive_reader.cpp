// The interactive reader and the synthesis of regular partials from the descriptions it collects.
#include "formats/interactive_reader.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "core/console.h"
#include "core/ratio.h"
#include "core/settings.h"
#include "core/table.h"
#include "formats/read_checks.h"

std::size_t interactive_point_limit = 10'000'000;

namespace {

char first_letter(const std::optional<std::string>& t) { return t && !t->empty() ? (*t)[0] : '\0'; }

bool has(const char* tag, char letter) { return std::string_view(tag).find(letter) != std::string_view::npos; }

// A parameter word of two or more letters holds f and optionally a and d, each once.
bool valid_word(const std::string& w) {
    if (w.size() > 3) return false;
    for (std::size_t i = 0; i < w.size(); ++i) {
        if (w[i] != 'f' && w[i] != 'a' && w[i] != 'd') return false;
        if (w.find(w[i]) != i) return false;
    }
    return true;
}

int position_of(const std::string& w, char letter) {
    std::size_t p = w.find(letter);
    return p == std::string::npos ? 0 : static_cast<int>(p);
}

// A number typed on the console, or nothing at the end of input or when the word has no number.
std::optional<float> ask_number() {
    auto t = con.read_token();
    if (!t) return std::nullopt;
    float v = 0;
    if (!read_real(*t, v)) return 0.0f;
    return v;
}

// The whole number of points a product of typed values stands for: a product within rounding of a whole number
// is that number (10 points/s over 0.9 s are 9 points, though 0.9 is a little less in binary), others truncate.
double whole_points(double x) {
    double r = std::round(x);
    return std::fabs(x - r) <= 1e-6 * std::max(1.0, std::fabs(x)) ? r : std::floor(x);
}

}  // namespace

int read_interactively(const TokenStream& ts, std::vector<PartialDescription>& ph) {
    con.print("Lumentrove> Reading interactively:\nLumentrove> Please confirm (y/n): ");
    char yn = first_letter(con.read_token());
    if (yn != 'y' && yn != 'n') yn = con.ask_yes_no("Lumentrove> ");
    if (yn == 'n') return -1;

    con.line("Lumentrove> Which parameters? (a|f|d)");
    con.line("            f = freq.");
    con.line("            a = amp.");
    con.line("            d = dur.");
    con.print("            (no space, in reading order): ");
    std::string word = con.read_token().value_or("");
    con.printf("Sequence of arguments: %s\n", word.c_str());
    if (word.find('f') == std::string::npos) {
        con.line("Lumentrove> partials without frequency");
        con.line("            don't make sense");
        return -1;
    }
    if (word.size() >= 2 && !valid_word(word)) {
        con.line("Lumentrove> the parameters are f, a and d, each at most once");
        leave(-1);
    }
    int len = static_cast<int>(word.size());
    con.printf("Number  of values:    %d\n", len);
    if (len == 3)
        con.printf("f @ pos.%d,  a @ pos.%d,  d @ pos.%d\n", position_of(word, 'f'), position_of(word, 'a'),
                   position_of(word, 'd'));
    else if (len == 2)
        con.printf("f @ pos.%d\t @ pos.%d\n", position_of(word, 'f'), position_of(word, 'a'));
    else
        con.printf("f @ %d\n", position_of(word, 'f'));

    con.line("Begin reading:");
    PartialDescription cur;
    int done = 0;
    auto assign = [&](char letter) {
        cur.tag[done] = letter;
        if (dwbg) con.printf(" %c\n ", letter - 'a' + 'A');
        if (++done == len) {
            ph.push_back(cur);
            cur = PartialDescription{};
            done = 0;
        }
    };
    TokenCursor words(ts);
    for (std::string_view w = words.next(); !words.at_end(); w = words.next()) {
        std::string text(w);
        if (!text.empty() && text.back() == ',') text.pop_back();
        if (!isDecimal(text)) continue;
        // isDecimal looks at 100 characters only and accepts "" and "."; such words hold no usable number.
        float v = 0;
        if (!read_real(text, v)) continue;
        con.printf("    text:  \"%s\"  \t(f|a|d/n)?: ", text.c_str());
        auto answer = con.read_token();
        if (!answer) break;  // the console is closed: nobody is left to classify the rest
        char a = (*answer)[0];
        if (a == 'f') {
            cur.freq = v;
            if (v > 0.00001f) cur.count = len;
            assign('f');
        } else if (a == 'a') {
            cur.amp = v;
            cur.count = len;
            assign('a');
        } else if (a == 'd') {
            cur.dur = v;
            if (v > 0.00001f) cur.count = len;
            assign('d');
        } else if (a == '/') {
            con.print("Finish reading? (y/n): ");
            if (first_letter(con.read_token()) == 'y') break;
        }
    }
    con.line("End reading.");
    if (dbp) {
        con.printf(">>PARTIALS: %d\n", static_cast<int>(ph.size()));
        for (std::size_t i = 0; i < ph.size(); ++i)
            con.printf("ph[%d].index = %d\ttag = %s\tvalue[0] = %f\tvalue[1] = %f\tvalue[2] = %f\n",
                       static_cast<int>(i), ph[i].count, ph[i].tag, ph[i].freq, ph[i].amp, ph[i].dur);
    }
    return static_cast<int>(ph.size());
}

void construct_data(const std::int32_t* count, int* rate, float* duration, float* amp, float* decay) {
    con.print("Lumentrove> Enter: <duration> <points/s.> <amp(dB)> <decay/s.>\n\t\t");
    *duration = ask_number().value_or(0.0f);
    auto r = con.read_token();
    int p = 0;
    *rate = r && read_count(*r, p) ? p : 0;
    *amp = ask_number().value_or(0.0f);
    *decay = ask_number().value_or(0.0f);
    con.printf("%5.2f %d %6.2f", *duration, *rate, *amp);
    if (*decay < 0) con.print(" full decay\n");
    else con.printf(" %4.1f\n", *decay);
    con.printf("Num. Partials: %d\n", *count);
}

int read_interactive_file(const TokenStream& ts) {
    std::vector<PartialDescription> ph;
    if (read_interactively(ts, ph) < 0) return failed_read();
    // A description without a frequency above zero cannot sound (and would divide the scaling by zero).
    std::vector<PartialDescription> used;
    for (const auto& d : ph)
        if (d.count > 0 && d.freq > 0.00001f) used.push_back(d);
    partials = static_cast<std::int32_t>(used.size());
    if (partials == 0) return 0;  // evaluation reports the empty table

    int P = 0;
    float D = 0, R = 0;
    construct_data(&partials, &P, &D, &maxamp, &R);
    const float A = maxamp;
    if (!(std::fabs(A) <= kMaxLevelDb)) {
        con.printf("Lumentrove> an amplitude of %g dB is out of range\n", A);
        return failed_read();
    }
    npoints.assign(static_cast<std::size_t>(partials) + kSpareEntries, 0);

    float fmin = 22050;
    for (const auto& d : used) fmin = std::min(fmin, d.freq);
    // Whole points over the duration; none for a rate or duration that is not positive.
    double total = P > 0 && D > 0 ? whole_points(static_cast<double>(P) * D) : 0.0;
    double limit = static_cast<double>(interactive_point_limit);
    int N = static_cast<int>(std::min({total, limit + 1, 2e9}));
    float step = N > 0 ? D / static_cast<float>(N) : 0.0f;
    con.printf("dur = %f\tfactor = %f\n", static_cast<double>(N), step);

    float F = fmin;
    if (fmin < 16) {
        con.printf("Minimal detected frequency of %4.2f Hz is a subsonic\n", fmin);
        con.line("frequency and probably represents only a harmonic ratio.");
        for (;;) {
            con.print("Enter a desired lowest partial's frequency: ");
            auto f = ask_number();
            if (!f) return failed_read();
            if (*f > 0) {
                F = *f;
                break;
            }
        }
        con.printf("%f\n", F);
    }
    const float scale = F / fmin;
    float fmax = 0;
    for (const auto& d : used) fmax = std::max(fmax, d.freq);
    if (!(static_cast<double>(scale) * fmax <= kMaxFileMagnitude)) {
        con.printf("Lumentrove> a partial's frequency of %g Hz is out of range\n", static_cast<double>(scale) * fmax);
        return failed_read();
    }

    const PartialDescription& first = used.front();
    const bool with_d = has(first.tag, 'd');
    if (first.count > 1) {
        if (with_d) {
            float maxdur = 0;
            for (const auto& d : used) maxdur = std::max(maxdur, d.dur);
            if (maxdur > 0)
                for (std::size_t i = 0; i < used.size(); ++i) {
                    used[i].dur = D / maxdur * used[i].dur;
                    if (dbp) con.printf("scaled dur.[%d] = %f\n", static_cast<int>(i), used[i].dur);
                }
        }
        if (has(first.tag, 'a')) {
            bool decibels = std::any_of(used.begin(), used.end(), [](const auto& d) { return d.amp < 0; });
            float amax = 0;
            for (const auto& d : used) amax = std::max(amax, d.amp);
            for (auto& d : used)
                d.amp = decibels   ? A - d.amp
                        : amax > 0 ? static_cast<float>(amp2db(db2amp(A) / amax * d.amp))
                                   : -140.0f;
        }
    }
    if (dbp) {
        con.printf("#%d, pps=%d, pts = %d, dur=%5.2f, a=%5.2f", partials, P, N, D, A);
        if (R < 0) con.print(" full decay\n");
        else con.printf(" %4.1f\n", R);
    }

    if (N <= 2) {
        con.line("Not enough points - min. 3 per partial");
        return failed_read();
    }
    double all = 0;
    for (int k = 0; k < partials; ++k) {
        int n = N;
        if (first.count > 1 && with_d) {
            double fit = std::min(whole_points(static_cast<double>(P) * used[k].dur), limit);
            n = static_cast<int>(fit) + 1;
            if (n < 3) {
                used[k].dur = used[k].dur * 3 / static_cast<float>(used[k].count);
                n = 3;
            }
        }
        npoints[k] = n;
        all += n;
        if (dbp) con.printf("npoints[%d] = %d\n", k, n);
    }
    if (N > static_cast<int>(limit) || all > limit) {
        con.printf("Lumentrove> %.0f points are more than the %zu a table may be built with\n",
                   std::max(all, static_cast<double>(N)), interactive_point_limit);
        return failed_read();
    }

    xarray.assign(npoints.size(), XEntry{});
    parray.assign(static_cast<std::size_t>(partials), {});
    for (int k = 0; k < partials; ++k) {
        const PartialDescription& d = used[k];
        int n = npoints[k];
        // A description's own letters decide its times and its decay. Breakpoints later than its duration
        // are left out, so its times keep ascending; a thousandth of a step absorbs the rounding of j * step at
        // the last one that fits.
        const bool own_d = has(d.tag, 'd');
        if (own_d) {
            int fit = static_cast<int>(std::min<double>(n, std::floor(d.dur / step + 1e-3) + 1));
            if (fit < n) con.printf("npoints[%d] = %d within its scaled duration\n", k, fit);
            n = fit;
        }
        npoints[k] = n;
        xarray[k] = XEntry{k, 0};
        auto& pts = parray[k];
        pts.assign(static_cast<std::size_t>(n), Breakpoint{0, 0, -140, 0, 0, 0});
        const float base = has(d.tag, 'a') ? d.amp : A;
        for (int j = 0; j < n; ++j) {
            Breakpoint& b = pts[j];
            b.time = static_cast<float>(j) * step;
            b.freq = scale * d.freq;
            if (b.freq < minfreq) minfreq = b.freq;
            if (b.freq > maxfreq) maxfreq = b.freq;
            float a;
            if (R < 0 && own_d) a = base - (base + 100) * static_cast<float>(j) / static_cast<float>(n);
            else a = base - static_cast<float>(j) * R * step;
            if (j == 0) a -= 6;
            else if (j == n - 2 && a > -72) a = -72;
            else if (j == n - 1) a = -100;
            b.amp = a;
            b.phase = j == 0 ? 0.0f : continue_phase(pts[j - 1], b.time);
            // A typed level is at most 400 dB, but one taken relative to it, or decaying at a typed rate, can
            // leave every bound: the same bounds as a file's levels apply.
            if (!level_in_bounds(b.amp) || !std::isfinite(b.phase)) {
                con.line("Lumentrove> the answers give levels out of range");
                return failed_read();
            }
        }
    }
    return 0;
}
