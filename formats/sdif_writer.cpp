// The SDIF text export.
#include "formats/sdif_writer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "core/console.h"
#include "core/settings.h"
#include "core/table.h"
#include "formats/export_file.h"
#include "formats/tokens.h"

std::time_t (*sdif_clock)() = [] { return std::time(nullptr); };

double sdif_frame_limit = 1e7;

namespace {

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr float kUnselectedEndDb = -100;  // level of a segment's unselected end in selected mode

// Samples a partial at time t into c, whose amplitude carries the live gain as every candidate's does, and
// into `level`, the table's own linear amplitude that the file receives. `seg` is the partial's segment cursor:
// frame times only grow, so the segment holding t is found by moving forward from where the previous frame
// left it.
void sample(const std::vector<Breakpoint>& pts, float t, bool selected_only, std::size_t& seg, Candidate& c,
            float& level) {
    c.active = 0;
    const std::size_t n = pts.size();
    if (n < 2 || !(pts[0].time <= t && t < pts[n - 1].time)) return;
    if (seg == 0) seg = 1;
    while (pts[seg].time <= t) ++seg;  // stops before the last breakpoint, whose time is after t
    const Breakpoint& b0 = pts[seg - 1];
    const Breakpoint& b1 = pts[seg];
    float a0 = b0.amp, a1 = b1.amp;
    if (selected_only) {
        if (b0.selected != 1 && b1.selected != 1) return;
        if (b0.selected != 1) a0 = kUnselectedEndDb;
        if (b1.selected != 1) a1 = kUnselectedEndDb;
    }
    float f = std::fabs(linear_interpolation(t, b1.time, b0.time, b1.freq, b0.freq));
    f = std::min(f, selected_only ? 22050.0f : 20000.0f);
    float db = linear_interpolation(t, b1.time, b0.time, a1, a0);
    c.time = t;
    c.freq = f;
    level = db2amp(db);
    c.amp = level * live_gain;
    c.phase = linear_interpolation(t, b1.time, b0.time, b1.phase, b0.phase);
    c.active = 1;
}

void put_header(ExportFile& out, std::time_t now) {
    std::tm tm{};
    localtime_r(&now, &tm);
    out.put("SDIF\n\n");
    out.put("1NVT\n{\n");
    out.printf("Date\t%s %s %d %d:%d:%d ", kDays[tm.tm_wday % 7], kMonths[tm.tm_mon % 12], tm.tm_mday,
               tm.tm_hour, tm.tm_min, tm.tm_sec);
    out.printf("%d ;\n", tm.tm_year + 1900);
    out.put("TableName\tSinusoidalTracks;\n");
    out.printf("WrittenBy\t%s_Version_%s;\n}\n\n\nSDFC\n", app_name, version);
}

// The time step typed by the user, limited; nothing after "Command cancelled".
std::optional<double> ask_time_step(float end, double rate) {
    con.print("Enter time step:\t");
    auto answer = con.read_token();
    if (!answer) {
        con.line("Command cancelled");
        return std::nullopt;
    }
    if (cancelled(*answer)) return std::nullopt;
    double step = to_double(*answer);
    if (!std::isfinite(step)) step = 0;
    if (step < 0.001) step = 512.0 / rate;
    if (step > end * 0.25) step = end * 0.25;
    return step;
}

}  // namespace

void sdif(float start, float end, float, int selected, double rate) {
    const std::time_t now = sdif_clock();
    numbOfCands = std::min(partials, kMaxSdifPartials);
    con.line("");
    con.printf("Lumentrove > Export %s partials to SDIF file\n", selected ? "selected" : "all");
    // Live playback and this export share one candidate list: say so rather than drop partials silently.
    if (partials > kMaxSdifPartials)
        con.printf("Lumentrove > only the first %d of %d partials are exported\n", kMaxSdifPartials, partials);
    auto name = ask_export_name("Enter file name: ");
    if (!name) return;
    ExportFile out;
    if (!out.create(*name, ExportStyle::Text)) return;
    auto chosen = ask_time_step(end, rate);
    if (!chosen) return;  // the created file goes with `out`
    double step = *chosen;
    // A table ending at or before 0 s leaves no positive quarter; its own span gives the grid then.
    if (!(step > 0)) step = (static_cast<double>(end) - start) * 0.25;
    // The frame count is known before anything is written: a step too fine for the span is refused.
    const double frames = step > 0 && end > start ? std::ceil((static_cast<double>(end) - start) / step) : 0;
    if (!(frames <= sdif_frame_limit)) {
        con.printf("Lumentrove > a time step of %f s gives %.0f frames; at most %.0f can be exported\n", step,
                   frames, sdif_frame_limit);
        return;  // the created file goes with `out`
    }

    out.set_echo(dbp != 0);  // the whole file on the console only when debug printing asks for it
    put_header(out, now);
    if (dbp && start <= end) {
        out.flush();
        con.printf("TIME:\t%F\n", static_cast<double>(start));
    }

    grow_side_arrays();
    const int cands = numbOfCands;
    const bool selected_only = selected != 0;
    std::vector<std::size_t> seg(static_cast<std::size_t>(cands), 0);
    std::vector<float> level(static_cast<std::size_t>(cands), 0);
    // Frame times are start + k * step, each computed afresh so that none drifts, and must read strictly
    // later than the frame before as written: a step finer than the text's microseconds would repeat a time,
    // and such a frame is left out.
    char prev_time[kNumberRoom], time_text[kNumberRoom];
    std::size_t prev_len = 0;
    bool order_reported = false;
    for (long long k = 0; !out.failed(); ++k) {
        const double t = start + static_cast<double>(k) * step;
        if (!(t < end)) break;
        std::size_t len = static_cast<std::size_t>(put_fixed(time_text, t, 6) - time_text);
        if (k > 0 && len == prev_len && std::memcmp(time_text, prev_time, len) == 0) {
            if (!order_reported) {
                out.flush();
                con.print("ascending time order error present");
                order_reported = true;
            }
            continue;
        }
        std::memcpy(prev_time, time_text, len);
        prev_len = len;

        // The partials are sampled at the frame time as a float, as the breakpoint times are held.
        const float at = static_cast<float>(t);
        int active = 0;
        for (int i = 0; i < cands; ++i) {
            sample(parray[i], at, selected_only, seg[i], qcandidates[i], level[i]);
            active += qcandidates[i].active;
        }
        char* p = out.room(len + 64);
        std::memcpy(p, "\n1TRC\t1\t0\t", 10);
        p += 10;
        std::memcpy(p, time_text, len);
        p += len;
        std::memcpy(p, "\n  1TRC\t0x0004\t", 15);
        p += 15;
        p = put_int(p, active);
        std::memcpy(p, "\t4\n", 3);
        out.advance(p + 3);
        for (int i = 0; i < cands; ++i) {
            const Candidate& c = qcandidates[i];
            if (!c.active) continue;
            p = out.room(4 * kNumberRoom + 5);
            *p++ = '\t';
            p = put_int(p, i + 1);
            *p++ = '\t';
            p = put_fixed_float(p, c.freq, 6);
            *p++ = '\t';
            p = put_fixed_float(p, level[i], 6);
            *p++ = '\t';
            p = put_fixed_float(p, c.phase, 6);
            *p++ = '\n';
            out.advance(p);
        }
    }
    out.put("\nENDC\nENDF\n");
    out.finish();
}
