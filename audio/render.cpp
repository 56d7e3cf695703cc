// The threaded renderers: partials dealt out by stride to one worker per processor, each into its own buffer,
// then mixed in thread order, normalised to a peak of 0.7 and played or written.
#include "audio/render.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include "audio/aiff.h"
#include "audio/audio_state.h"
#include "audio/oscillator.h"
#include "audio/render_buffer.h"
#include "core/console.h"
#include "core/settings.h"
#include "core/sysinfo.h"

int render_thread_count = 0;
void (*play_render)(std::int64_t frames, float start) = nullptr;

namespace {

// What the workers of the render in progress share: read-only apart from each one's own buffer and note.
struct RenderJob {
    std::int64_t limit = 0;               // samples per buffer; no sample at or after it is written
    std::vector<std::unique_ptr<float[]>> fBuffW;  // one buffer of `limit` floats per thread, zeroed by it
    std::vector<std::string> notes;       // each thread's debug lines, printed in thread order after the join
};
RenderJob job;

void thread_body(const ThreadArg& arg, bool selected_only) {
    if (dbp) job.notes[static_cast<std::size_t>(arg.t)] = format("Thread#: %d\nNumCPU = %d\n", arg.t, arg.T);
    float* own = job.fBuffW[static_cast<std::size_t>(arg.t)].get();
    // Each thread clears its own buffer, so the pages are first touched in parallel.
    std::fill(own, own + job.limit, 0.0f);
    if (arg.t >= partials) return;
    render_partials(parray, partials, arg.t, arg.T, selected_only, R, own, job.limit);
}

// A render after its opening line, shared by both renderers: length, buffers, workers, mix, normalisation, and
// what the mode asks for.
void render(std::int16_t mode, std::string* name, bool selected_only) {
    // The length in single precision, as the sound file's header computes it.
    float exact = static_cast<float>(std::trunc(R)) * sndlen;
    int T = render_thread_count > 0 ? render_thread_count : getCPUnum();
    double samples = exact >= 1 ? std::trunc(static_cast<double>(exact)) : 0;
    // The workers' buffers may share out what memory there is; without room for one the render is refused.
    while (T > 1 && !can_hold_floats((samples + 1) * (T + 1))) T = std::max(1, T / 2);
    if (!(exact == exact) || !can_hold_floats((samples + 1) * 2)) {
        con.printf("Cannot render %.3f s at %.0f Hz: not enough memory for %.0f samples; nothing rendered\n",
                   sndlen, R, samples);
        return;
    }
    std::int64_t N = exact < 1 ? 0 : static_cast<std::int64_t>(samples);

    retire_render_buffer();
    std::vector<float> out;
    try {
        out.assign(static_cast<std::size_t>(N) + 1, 0.0f);
        job.limit = N;
        job.fBuffW.clear();
        job.fBuffW.resize(static_cast<std::size_t>(T));
        for (auto& b : job.fBuffW) b = std::make_unique_for_overwrite<float[]>(static_cast<std::size_t>(N));
        job.notes.assign(static_cast<std::size_t>(T), {});
    } catch (const std::bad_alloc&) {
        job = RenderJob{};
        con.printf("Cannot render %.3f s at %.0f Hz: not enough memory for %lld samples; nothing rendered\n",
                   sndlen, R, static_cast<long long>(N));
        return;
    }

    std::vector<ThreadArg> args(static_cast<std::size_t>(T));
    std::vector<std::thread> workers;
    std::vector<int> inline_share;  // shares no thread could be started for, run here instead
    for (int t = 0; t < T; ++t) {
        args[static_cast<std::size_t>(t)] = ThreadArg{t, T};
        try {
            workers.emplace_back(selected_only ? synsWT : synWT, &args[static_cast<std::size_t>(t)]);
        } catch (const std::system_error&) {
            inline_share.push_back(t);
        }
    }
    for (int t : inline_share) (selected_only ? synsWT : synWT)(&args[static_cast<std::size_t>(t)]);
    for (auto& w : workers) w.join();
    for (const auto& note : job.notes) con.print(note);
    if (dbp) con.line("JOINED");

    if (N < 1) {
        if (!selected_only) {
            zgen.floatmax = 0;
            con.printf("zgen.floatmax = %f\n", 0.0);
        }
    } else {
        // Added in thread order, sample by sample, so the sum does not depend on how the threads ran.
        float* mix = out.data();
        for (const auto& b : job.fBuffW)
            for (std::int64_t k = 0; k < N; ++k) mix[k] += b[static_cast<std::size_t>(k)];
        float peak = 0;
        for (std::int64_t k = 0; k < N; ++k) peak = std::max(peak, std::fabs(mix[k]));
        float factor = peak > 0 ? static_cast<float>(0.7 / static_cast<double>(peak)) : 0.0f;
        if (!selected_only) {
            zgen.floatmax = factor;
            con.printf("zgen.floatmax = %f\n", static_cast<double>(factor));
        }
        for (std::int64_t k = 0; k < N; ++k) mix[k] *= factor;
    }

    if (dbp) con.line("SYNTH LIVE:");
    job = RenderJob{};
    install_render_buffer(std::move(out), N);

    if (mode == kRenderPlay) {
        if (play_render) play_render(N, sndstart);
        return;
    }
    if (mode != kRenderAiff && mode != kRenderAiffFloat) return;
    if (!name) {
        con.line("No sound-file name: nothing written");
        return;
    }
    if (mode == kRenderAiffFloat) write2rawfloatfile(*name, fBuffer(), N);
    write2soundfile(*name, 0, N);
}

}  // namespace

void synWT(const ThreadArg* arg) { thread_body(*arg, false); }

void synsWT(const ThreadArg* arg) { thread_body(*arg, true); }

void synsumWT(std::int16_t mode, std::string* name) {
    con.printf("partials: %d, %f s\n", partials, static_cast<double>(sndlen));
    render(mode, name, false);
}

void synssumWT(std::int16_t mode, std::string* name) { render(mode, name, true); }

float find_tanfreq(int p, int j) { return tanfreq(parray[static_cast<std::size_t>(p)].data(), j); }
