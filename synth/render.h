// Offline additive synthesis: all partials or the selected runs, on one worker thread per processor, into the
// render buffer, then played or written to sound files; and the single-threaded debug renderer.
// synth/ is the top of the sound layer's three folders: it includes live/ (the render buffer, the players it
// feeds) and sound/ (the output rate) below it, and nothing below includes synth/.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/table.h"

// What a render does with its result.
constexpr std::int16_t kRenderPlay = 900;       // start the float-buffer player
constexpr std::int16_t kRenderAiff = 88;        // write the AIFF file
constexpr std::int16_t kRenderAiffFloat = 881;  // write the raw float file and the AIFF file
constexpr std::int16_t kRenderKeep = 8;         // render only (the debug renderer: float file kept, and AIFF)
constexpr std::int16_t kRenderFloat = 80;       // render only (the debug renderer: float file only)

// The thread argument: thread index t of T threads.
struct ThreadArg {
    std::int32_t t = 0;
    std::int32_t T = 1;
};

// Worker threads of a render; 0 (the default) means one per available processor.
extern int render_thread_count;

// When set, every render records when it and each of its workers passed the marks below, in seconds from the
// render's start: where the time of a render goes, for the benchmarks and tests.
struct RenderPhaseTimes {
    enum Mark { started, levels_done, shares_begun, shares_done, mix_begun, mix_done, scale_begun, scale_done, kMarks };
    double prepared = 0;  // the render buffer, the share sums and the deal in place
    double joined = 0;    // every worker finished and joined
    double finished = 0;  // the render buffer installed
    int splits = 0;       // streams split off near the end for workers that would have waited
    std::vector<std::array<double, kMarks>> workers;  // worker 0 is the calling thread
};
extern RenderPhaseTimes* render_phase_times;

// Renders all partials (mode as above; `name` is the output path without extension, grown by ".AIFF" when an
// AIFF file is written, and may be null for mode 900). Prints its lines; when the buffers cannot be had it says
// so and renders nothing.
void synsumWT(std::int16_t mode, std::string* name);
// The same for the runs of selected breakpoints, fading in and out where a run borders unselected ones.
void synssumWT(std::int16_t mode, std::string* name);
// The shares of a render: the partials dealt to share t by their cost (deal_by_cost) into share t's own buffer, each run by one of its workers.
void synWT(const ThreadArg* arg);
void synsWT(const ThreadArg* arg);

// Frequency slope of segment j of partial p (Hz per second), the phase difference counted in cycles.
float find_tanfreq(int p, int j);
// Amplitude slopes of the debug renderer, linear amplitude per second.
float lin_tanamp(int p, int j);      // from breakpoint j to j + 1
float lins_tanamp(int p, int j);     // from silence to breakpoint j + 1
float linh_tanamp(int p, int j);     // from breakpoint j to silence
float lin_bug_tanamp(int p, int j);  // from breakpoint j to j + 2

// The debug renderer: one thread, the raw float file first, then (by mode) the AIFF file converted from it.
// Leaves no render buffer behind.
void synth33(float start, std::int16_t mode, std::string* name, const std::vector<std::vector<Breakpoint>>& table,
             const std::vector<std::int32_t>& counts, int ignored, int count, std::int16_t selected_only);
