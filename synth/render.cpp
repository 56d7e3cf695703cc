// The threaded renderers: partials dealt out by their cost to one worker per processor, each into its own buffer
// of exact sums, then mixed, normalised to a peak of 0.7 and played or written. As every sum is exact, the samples
// are the same for any number of workers.
#include "synth/render.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <new>

#include <immintrin.h>

#include "synth/aiff.h"
#include "live/float_player.h"
#include "live/live_state.h"
#include "synth/oscillator.h"
#include "live/render_buffer.h"
#include "synth/render_deal.h"
#include "synth/render_pool.h"
#include "synth/share_sums.h"
#include "core/console.h"
#include "core/progress.h"
#include "core/settings.h"
#include "core/sysinfo.h"

int render_thread_count = 0;
RenderPhaseTimes* render_phase_times = nullptr;

namespace {

// One stream of lanes, the partials of one share: advanced a piece at a time by whichever worker claims it, into
// that worker's own sums. Each stream has a home worker, which advances it unless it falls behind, so that the
// lanes' state mostly stays in one core's cache; a slot has its cache lines to itself, as different workers
// write different slots.
struct alignas(128) StreamSlot {
    enum : int { idle, busy, finished };
    StreamSlot(PartialStream s, int h) : stream(std::move(s)), home(h) {}
    // A spare, for a stream split off near the end.
    StreamSlot() : home(-1), state(finished), left(0), lowest(std::numeric_limits<std::int64_t>::max()) {}
    PartialStream stream;
    const int home;                          // the worker whose stream it is (none for a split-off one)
    std::atomic<int> state{idle};           // the claim: busy while one worker advances it
    // Samples its longest lane has left, for the choice of the next stream.
    std::atomic<std::uint64_t> left{std::numeric_limits<std::uint64_t>::max()};
    // The lowest sample any later piece may write, once no partial is left to take (the lowest there is until
    // then, and the highest once the stream is finished): the mix may begin below every stream's.
    std::atomic<std::int64_t> lowest{std::numeric_limits<std::int64_t>::min()};
};
// Blocks per piece: about 8,000 oscillator-samples per lane, a tenth of a millisecond of one core's work, so
// that the workers' ends differ by little more than that.
constexpr int kPieceBlocks = 64;

struct RenderCrew;
bool mix_next_if_passed(RenderCrew& crew, std::size_t& holding);

// What the workers of the render in progress share: read-only apart from each share's own buffer and note, and
// the streams' claims.
struct RenderJob {
    std::int64_t limit = 0;               // samples per buffer; no sample at or after it is written
    double scale = 1;                     // of every sample before it is rounded to a whole number and added
    bool keep_sums = false;               // the sums stay mapped for the next render
    std::vector<std::string> notes;       // each share's debug lines, printed in share order after the join
    ShareQueues shares;                   // the partials of each stream, dealt by cost
    std::vector<std::uint8_t> never_back; // per partial: its times never go back, so its samples only advance
    std::vector<std::unique_ptr<StreamSlot>> streams;  // made once the scale is known, then the spares
    std::size_t spares_from = 0;                       // the first spare slot
    RenderCrew* crew = nullptr;                        // the workers' phases, while they run
};
RenderJob job;
// `limit` sums per share, each stretch zeroed by the worker that first writes it; kept between renders while
// small enough.
ShareSums fBuffW;

// Streams of the render in progress not yet finished: the worker that finishes the last one says so, and the mix
// begins then, without waiting for a worker that has not woken yet.
std::atomic<int> streams_left{0};
std::atomic<bool> streams_finished{false};
// The next spare slot, and the streams split off so far (see split_if_workers_wait and mix_next_if_passed).
std::atomic<std::size_t> next_spare{0};
std::atomic<std::uint64_t> splits{0};

// How many streams a render of `count` partials on T workers runs: at least one per worker, and enough that
// each stream's lanes are full, so that the streams cost alike and the workers can keep them level.
int stream_count(int count, int T) {
    constexpr int kStreamLanes = 32;
    return std::max(T, (count + kStreamLanes - 1) / kStreamLanes);
}

// About two pieces, in samples: how much more another worker's stream must have left than one's own before it is
// taken over, so that streams change cores only to even out the work.
constexpr std::uint64_t kPieceSamples = std::uint64_t{kPieceBlocks} * 128;
constexpr std::uint64_t kTakeOverLag = 2 * kPieceSamples;
// Blocks per piece once every stream together has less than two rounds of pieces left: the workers' ends then
// differ by less.
constexpr int kEndPieceBlocks = kPieceBlocks / 4;

// The idle, unfinished stream with the most left among worker t's own, claimed; or another worker's that has
// more than kTakeOverLag more left, or the one with the most left of all when none of t's own is idle. Null
// when none is idle. `blocks` is set to the size of its next piece.
StreamSlot* claim_stream(int t, int T, int& blocks) {
    for (;;) {
        StreamSlot *own = nullptr, *any = nullptr;
        std::uint64_t own_left = 0, any_left = 0, all_left = 0;
        const std::size_t used = std::min(next_spare.load(std::memory_order_relaxed), job.streams.size());
        for (std::size_t i = 0; i < used; ++i) {
            StreamSlot* s = job.streams[i].get();
            const std::uint64_t left = s->left.load(std::memory_order_relaxed);
            all_left = left > ~all_left ? ~std::uint64_t{0} : all_left + left;
            if (s->state.load(std::memory_order_relaxed) != StreamSlot::idle) continue;
            if (s->home == t && (!own || left > own_left)) {
                own = s;
                own_left = left;
            }
            if (!any || left > any_left) {
                any = s;
                any_left = left;
            }
        }
        StreamSlot* best = own && own_left + kTakeOverLag >= any_left ? own : any;
        if (!best) return nullptr;
        blocks = all_left < 2 * static_cast<std::uint64_t>(T) * kPieceSamples ? kEndPieceBlocks : kPieceBlocks;
        // The acquire pairs with the release of the worker that advanced it last: its lanes' state is seen whole.
        int expected = StreamSlot::idle;
        if (best->state.compare_exchange_strong(expected, StreamSlot::busy, std::memory_order_acquire,
                                                std::memory_order_relaxed))
            return best;
    }
}

// Near the end, while fewer streams are unfinished than there are workers: half the lanes of the stream just
// claimed, in whole groups of eight, split off into a spare slot for another worker, so that a stream left behind
// (by a core that stalled, say) is not finished by one worker while the others wait.
void split_if_workers_wait(StreamSlot& s, int T) {
    const int lanes = s.stream.lanes_in_use();
    if (lanes < 16 || streams_left.load(std::memory_order_relaxed) >= T) return;
    const std::size_t i = next_spare.fetch_add(1, std::memory_order_relaxed);
    if (i >= job.streams.size()) return;
    StreamSlot& spare = *job.streams[i];
    spare.stream = s.stream.split((lanes / 2 + 7) / 8 * 8);
    spare.left.store(spare.stream.samples_left(), std::memory_order_relaxed);
    streams_left.fetch_add(1, std::memory_order_relaxed);
    // The lanes moved were below this stream's lowest. The split is counted before the spare is published and
    // before this stream publishes a lowest without those lanes: a mixer that might have missed them looks again.
    spare.lowest.store(s.lowest.load(std::memory_order_relaxed), std::memory_order_release);
    splits.fetch_add(1, std::memory_order_acq_rel);
    spare.state.store(StreamSlot::idle, std::memory_order_release);
}

// Share t's worker: pieces of its own streams, the one with the most left first, or of others' that have more
// left, into share t's sums, until none is idle (a busy stream's worker goes on with it). Between pieces, a range
// of the mix that every stream has passed.
void thread_body(const ThreadArg& arg) {
    if (dbp) job.notes[static_cast<std::size_t>(arg.t)] = format("Thread#: %d\nNumCPU = %d\n", arg.t, arg.T);
    const FreshSums sums = fBuffW.share(arg.t);
    std::size_t holding = 0;  // the stream that held the next range of the mix back when last looked
    for (;;) {
        // Mixed now, the range's sums are still in the cache.
        if (job.crew) mix_next_if_passed(*job.crew, holding);
        int blocks = kPieceBlocks;
        StreamSlot* s = claim_stream(arg.t, arg.T, blocks);
        if (!s) break;
        if (blocks == kEndPieceBlocks) split_if_workers_wait(*s, arg.T);
        const bool more = s->stream.advance(sums, blocks);
        s->left.store(more ? s->stream.samples_left() : 0, std::memory_order_relaxed);
        // Only once every partial is taken can no lane start again before where the lanes stand. The release
        // pairs with an early mixer's acquire: it sees the sums written below.
        const std::int64_t lowest = job.shares.exhausted() ? s->stream.lowest_ahead(job.never_back)
                                                           : std::numeric_limits<std::int64_t>::min();
        s->lowest.store(more ? lowest : std::numeric_limits<std::int64_t>::max(), std::memory_order_release);
        s->state.store(more ? StreamSlot::idle : StreamSlot::finished, std::memory_order_release);
        // acq_rel: the last stream's worker sees every other stream's sums written before it lets the mix begin.
        if (!more && streams_left.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            streams_finished.store(true, std::memory_order_release);
            streams_finished.notify_all();
        }
    }
}

// Seconds since `start`, for the phase times.
using Clock = std::chrono::steady_clock;
double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// How the workers of one render divide it: the highest level among groups of partials (which sets the scale of
// the sums), the streams of partials, then the mix and the normalisation by ranges of samples. Every piece is
// claimed by exactly one worker. The streams start as soon as the scale is known, and each later phase as soon as
// every piece of the one before is done, so that a worker that starts late holds no other up.
constexpr int kLevelGroup = 32;  // partials whose highest level one piece finds
// Ranges of the mix per share: the ranges are mixed as the streams pass them, and only the last is left to mix
// once every stream has ended.
constexpr int kRangesPerShare = 4;

struct RenderCrew {
    RenderCrew(int shares, std::int64_t n, float* out, bool selected)
        : T(shares), ranges(shares * kRangesPerShare), N(n), mix(out), selected_only(selected),
          peaks(static_cast<std::size_t>(ranges), 0.0f), level_groups((partials + kLevelGroup - 1) / kLevelGroup),
          tops(static_cast<std::size_t>(level_groups), -140.0f), levels_left(level_groups), mix_left(ranges),
          mix_finished(n <= 0) {}
    const int T;               // shares
    const int ranges;          // ranges of samples, for the mix and the normalisation
    const std::int64_t N;      // samples
    float* const mix;          // the render buffer, N samples written by the mix
    const bool selected_only;
    std::vector<float> peaks;  // the largest magnitude in each range, written by its mixer
    const int level_groups;
    std::vector<float> tops;   // the highest level in each group of partials
    std::atomic<int> next_level{0}, next_share{0}, next_mix{0}, next_scale{0};  // the next piece of each phase
    std::atomic<int> levels_left;      // groups whose highest level is not yet known
    std::atomic<bool> scale_ready{false};
    std::atomic<int> mix_left;         // ranges not yet mixed
    std::atomic<bool> mix_finished;    // every range mixed: the peak is known
    Clock::time_point began;           // the render's start, for the phase times
    std::atomic<int> next_worker{0};   // the number of the next worker to start, for the phase times

    // Samples [range_start(r), range_start(r + 1)) form range r. The inner borders fall on the borders of the
    // sums' stretches, so that a range every stream has passed shares no stretch (nor its flag) with one a
    // stream still writes, and no two mixers write into one cache line.
    std::int64_t range_start(int r) const {
        if (r >= ranges) return N;
        std::int64_t at = N / ranges * r + N % ranges * r / ranges;
        return at / FreshSums::kChunk * FreshSums::kChunk;
    }
};

// Claims pieces numbered 0 .. count-1 until none is left, doing each.
template <class Piece>
void claim_all(std::atomic<int>& next, int count, Piece piece) {
    for (int i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) piece(i);
}

// Mixes range r: each sample is the exact sum of the shares' buffers (a stretch no partial reached in a share
// counting as zero), unscaled and rounded to single precision once. Blocks of at most one stretch keep the sums
// in the cache while the buffers are added in.
void mix_range(RenderCrew& crew, int r) {
    constexpr std::int64_t kBlock = FreshSums::kChunk;
    const double unscale = 1 / job.scale;
    double sums[kBlock];
    float peak = 0;
    for (std::int64_t lo = crew.range_start(r), end = crew.range_start(r + 1), n; lo < end; lo += n) {
        const std::int64_t c = lo / kBlock;
        n = std::min(end, (c + 1) * kBlock) - lo;
        std::fill(sums, sums + n, 0.0);
        for (int t = 0; t < fBuffW.shares(); ++t) {
            if (!fBuffW.written(t, c)) continue;
            const double* s = fBuffW.share(t).acc + lo;
            for (std::int64_t k = 0; k < n; ++k) sums[k] += s[k];
        }
        float* m = crew.mix + lo;
        for (std::int64_t k = 0; k < n; ++k) {
            m[k] = static_cast<float>(sums[k] * unscale);
            peak = std::max(peak, std::fabs(m[k]));
        }
    }
    crew.peaks[static_cast<std::size_t>(r)] = peak;
}

// Mixes range r and, for the last range, lets the scaling begin.
void mix_and_count(RenderCrew& crew, int r) {
    mix_range(crew, r);
    // acq_rel: the last range's mixer sees every other range's peak before it lets the scaling begin.
    if (crew.mix_left.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        crew.mix_finished.store(true, std::memory_order_release);
        crew.mix_finished.notify_all();
    }
}

// Mixes the next range of the mix if every stream has passed it for good; `holding` is where the look at the
// streams begins, and is left at one that holds the range back. The acquires pair with the streams' releases:
// every sum of the range is seen whole.
bool mix_next_if_passed(RenderCrew& crew, std::size_t& holding) {
    int r = crew.next_mix.load(std::memory_order_relaxed);
    if (crew.N <= 0 || r >= crew.ranges) return false;
    const std::int64_t end = crew.range_start(r + 1);
    // The acquire makes every spare of the splits counted so far seen among the slots in use.
    const std::uint64_t splits_before = splits.load(std::memory_order_acquire);
    const std::size_t n = std::min(next_spare.load(std::memory_order_relaxed), job.streams.size());
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = (holding + k) % n;
        if (job.streams[i]->lowest.load(std::memory_order_acquire) < end) {
            holding = i;
            return false;
        }
    }
    // A stream split meanwhile may have moved lanes below `end` into a spare already looked at.
    if (splits.load(std::memory_order_acquire) != splits_before) return false;
    if (!crew.next_mix.compare_exchange_strong(r, r + 1, std::memory_order_relaxed)) return false;
    mix_and_count(crew, r);
    return true;
}

// A worker with no stream left to advance, while the last ones finish: mixes, in order, each range that every
// stream has passed for good, so that little of the mix is left once the last stream ends.
void mix_early(RenderCrew& crew) {
    std::size_t holding = 0;
    while (!streams_finished.load(std::memory_order_acquire) &&
           crew.next_mix.load(std::memory_order_relaxed) < crew.ranges)
        if (!mix_next_if_passed(crew, holding))
            for (int i = 0; i < 32; ++i) _mm_pause();
}

// The partial's highest level, as top_level gives it, and in one pass over its breakpoints whether its times
// never go back (a NaN counts as going back), so that its samples only advance.
float level_and_order(const std::vector<Breakpoint>& bps, std::uint8_t& never_back) {
    float top = -140;  // db2amp's floor
    bool ahead = true;
    float before = bps.empty() ? 0 : bps[0].time;
    for (const Breakpoint& b : bps) {
        top = std::max(top, b.amp);
        ahead = ahead & (b.time >= before);
        before = b.time;
    }
    never_back = ahead;
    return top;
}

// Run once, by the worker that found the last group's level (or before the workers start when there is no
// group): the scale, handed to the streams, and the word that they may start.
void set_scale(RenderCrew& crew) {
    float top = -140;
    for (float t : crew.tops) top = std::max(top, t);
    job.scale = accumulation_scale(partials, top);
    for (std::size_t i = 0; i < job.spares_from; ++i) job.streams[i]->stream.set_scale(job.scale);
    // The release pairs with the workers' acquire: they see the scale and the streams' gain.
    crew.scale_ready.store(true, std::memory_order_release);
    crew.scale_ready.notify_all();
}

// The normalisation factor: a peak of 0.7, or 0 for silence.
float factor_of(const RenderCrew& crew) {
    float peak = 0;
    for (float p : crew.peaks) peak = std::max(peak, p);
    return peak > 0 ? static_cast<float>(0.7 / static_cast<double>(peak)) : 0.0f;
}

// One worker's part in a render: groups of partials' highest levels, then (once the scale is set) shares, then
// (once all are rendered) ranges of the mix, then (once the peak is known) ranges of the normalisation, a share's
// sums given back with each range (as none is read any more) unless they are kept for the next render.
void crew_work(RenderCrew& crew) {
    using M = RenderPhaseTimes;
    std::array<double, M::kMarks>* times = nullptr;
    if (render_phase_times) {
        int w = crew.next_worker.fetch_add(1, std::memory_order_relaxed);
        if (w < static_cast<int>(render_phase_times->workers.size()))
            times = &render_phase_times->workers[static_cast<std::size_t>(w)];
    }
    auto mark = [&](M::Mark m) {
        if (times) (*times)[m] = since(crew.began);
    };
    mark(M::started);
    claim_all(crew.next_level, crew.level_groups, [&](int g) {
        float top = -140;
        for (int p = g * kLevelGroup, end = std::min(partials, p + kLevelGroup); p < end; ++p)
            top = std::max(top, level_and_order(parray[static_cast<std::size_t>(p)], job.never_back[static_cast<std::size_t>(p)]));
        crew.tops[static_cast<std::size_t>(g)] = top;
        // acq_rel: the last group's worker sees every other group's level before it sets the scale.
        if (crew.levels_left.fetch_sub(1, std::memory_order_acq_rel) == 1) set_scale(crew);
    });
    mark(M::levels_done);
    crew.scale_ready.wait(false, std::memory_order_acquire);
    mark(M::shares_begun);
    claim_all(crew.next_share, crew.T, [&](int t) {
        ThreadArg arg{t, crew.T};
        (crew.selected_only ? synsWT : synWT)(&arg);
    });
    mark(M::shares_done);
    mix_early(crew);
    streams_finished.wait(false, std::memory_order_acquire);
    mark(M::mix_begun);
    if (crew.N > 0) claim_all(crew.next_mix, crew.ranges, [&](int r) { mix_and_count(crew, r); });
    mark(M::mix_done);
    crew.mix_finished.wait(false, std::memory_order_acquire);
    mark(M::scale_begun);
    if (crew.N > 0) {
        const float factor = factor_of(crew);
        claim_all(crew.next_scale, crew.ranges, [&](int r) {
            for (std::int64_t k = crew.range_start(r), end = crew.range_start(r + 1); k < end; ++k)
                crew.mix[k] *= factor;
            if (!job.keep_sums && r < fBuffW.shares()) fBuffW.release(r);
        });
    }
    mark(M::scale_done);
}

// About how many oscillator-samples a render of N samples computes: every segment's length, or with
// selected_only those of the segments that touch a selected breakpoint (the runs and their fades); the
// progress line's whole.
std::uint64_t oscillator_samples(bool selected_only, std::int64_t N) {
    const double rate = R, limit = static_cast<double>(N);
    double sum = 0;
    for (int p = 0; p < partials; ++p) {
        const std::vector<Breakpoint>& b = parray[static_cast<std::size_t>(p)];
        for (std::size_t j = 1; j < b.size(); ++j) {
            if (selected_only && b[j - 1].selected != 1 && b[j].selected != 1) continue;
            double s0 = std::clamp((b[j - 1].time - sndstart) * rate, 0.0, limit);
            double s1 = std::clamp((b[j].time - sndstart) * rate, 0.0, limit);
            if (s1 > s0) sum += s1 - s0;
        }
    }
    return static_cast<std::uint64_t>(sum);
}

// A render after its opening line, shared by both renderers: length, buffers, workers, mix, normalisation, and
// what the mode asks for.
void render(std::int16_t mode, std::string* name, bool selected_only) {
    const Clock::time_point began = Clock::now();
    // The length in single precision, as the sound file's header computes it.
    float exact = static_cast<float>(std::trunc(R)) * sndlen;
    int T = render_thread_count > 0 ? render_thread_count : getCPUnum();
    double samples = exact >= 1 ? std::trunc(static_cast<double>(exact)) : 0;
    // The workers' buffers may share out what memory there is; without room for one the render is refused.
    // A share's sums take two floats' room each.
    while (T > 1 && !can_hold_floats((samples + 1) * (2 * T + 1))) T = std::max(1, T / 2);
    if (!(exact == exact) || !can_hold_floats((samples + 1) * 3)) {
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
        fBuffW.begin(T, N);
        job.keep_sums = fBuffW.worth_keeping();
        job.notes.assign(static_cast<std::size_t>(T), {});
        const int streams = stream_count(partials, T);
        job.shares = ShareQueues(deal_by_cost(parray, partials, streams, selected_only, R, N));
        job.never_back.assign(static_cast<std::size_t>(partials), 0);
        job.streams.clear();
        for (int i = 0; i < streams; ++i)
            job.streams.push_back(std::make_unique<StreamSlot>(
                PartialStream(parray, [i] { return job.shares.take(i); }, selected_only, R, 1, N), i % T));
        job.spares_from = job.streams.size();
        for (int i = 0; i < streams && T > 1; ++i) job.streams.push_back(std::make_unique<StreamSlot>());
    } catch (const std::bad_alloc&) {
        job = RenderJob{};
        fBuffW.unmap();
        con.printf("Cannot render %.3f s at %.0f Hz: not enough memory for %lld samples; nothing rendered\n",
                   sndlen, R, static_cast<long long>(N));
        return;
    }

    // T workers: T - 1 helper threads and the calling thread. A helper that cannot be had leaves its place to the
    // others, which then claim its pieces.
    RenderCrew crew(T, N, out.data(), selected_only);
    crew.began = began;
    job.crew = &crew;
    streams_left.store(static_cast<int>(job.spares_from), std::memory_order_relaxed);
    streams_finished.store(job.spares_from == 0, std::memory_order_relaxed);
    next_spare.store(job.spares_from, std::memory_order_relaxed);
    if (crew.level_groups == 0) set_scale(crew);
    if (render_phase_times) {
        render_phase_times->workers.assign(static_cast<std::size_t>(T), {});
        render_phase_times->prepared = since(began);
    }
    {
        ProgressLine line("Rendering", ProgressUnit::percent,
                          progress_wanted() ? oscillator_samples(selected_only, N) : 0);
        run_with_helpers(T - 1, [&] { crew_work(crew); });
    }
    if (render_phase_times) {
        render_phase_times->joined = since(began);
        render_phase_times->splits =
            static_cast<int>(std::min(next_spare.load(std::memory_order_relaxed), job.streams.size()) - job.spares_from);
    }
    for (const auto& note : job.notes) con.print(note);
    if (dbp) con.line("JOINED");

    if (N < 1) {
        if (!selected_only) {
            zgen.floatmax = 0;
            con.printf("zgen.floatmax = %f\n", 0.0);
        }
    } else if (!selected_only) {
        zgen.floatmax = factor_of(crew);
        con.printf("zgen.floatmax = %f\n", static_cast<double>(zgen.floatmax));
    }

    if (dbp) con.line("SYNTH LIVE:");
    if (!job.keep_sums) fBuffW.unmap();
    job = RenderJob{};
    install_render_buffer(std::move(out), N);
    if (render_phase_times) render_phase_times->finished = since(began);

    if (mode == kRenderPlay) {
        if (play_render) play_render(N, sndstart);
        return;
    }
    if (mode != kRenderAiff && mode != kRenderAiffFloat) return;
    if (!name) {
        con.refuse("No sound-file name: nothing written");
        return;
    }
    if (mode == kRenderAiffFloat) write2rawfloatfile(*name, fBuffer(), N);
    write2soundfile(*name, 0, N);
}

}  // namespace

void synWT(const ThreadArg* arg) { thread_body(*arg); }

void synsWT(const ThreadArg* arg) { thread_body(*arg); }

void synsumWT(std::int16_t mode, std::string* name) {
    con.printf("partials: %d, %f s\n", partials, static_cast<double>(sndlen));
    render(mode, name, false);
}

void synssumWT(std::int16_t mode, std::string* name) { render(mode, name, true); }

float find_tanfreq(int p, int j) { return tanfreq(parray[static_cast<std::size_t>(p)].data(), j); }
