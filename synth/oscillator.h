// The offline oscillator: the segments a partial sounds, and two renderers of them (the fast one the render threads
// use, into exact sums, and the plain per-sample reference with one sinf per sample, into a float buffer).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "synth/share_sums.h"
#include "core/sysinfo.h"
#include "core/table.h"

// A stretch of one partial between two breakpoints: samples s..e-1. Before each sample the amplitude and the
// frequency move by their steps and the phase by the frequency times 2 pi / R.
struct OscSegment {
    std::int64_t s = 0;      // first sample
    std::int64_t e = 0;      // one past the last sample (> s)
    float a = 0;             // linear amplitude before the first sample
    float astep = 0;         // per sample
    float f = 0;             // Hz before the first sample
    float fstep = 0;         // Hz per sample
    bool start_run = false;  // the phase starts afresh at `phase` (a partial's or a selected run's start)
    float phase = 0;         // radians
};

// Keeps the phase between 2 pi and 4 pi once it has passed 4 pi; the subtraction is done in double precision.
inline float wrap_phase(float x) {
    constexpr float kFourPiF = 12.566371f;
    return x > kFourPiF ? static_cast<float>(static_cast<double>(x) - kTwoPi) : x;
}
// The same in single precision for phases below kNearWrapLimit, where it equals wrap_phase bit for bit: 2 pi is
// split into a short part, whose subtraction is exact, and the rest, so that the result is rounded once.
constexpr float kNearWrapLimit = 4.0e5f;
inline float wrap_phase_near(float x) {
    constexpr float kFourPiF = 12.566371f;
    constexpr float kTwoPiHigh = 6.28125f;
    constexpr float kTwoPiLow = static_cast<float>(kTwoPi - 6.28125);
    return x > kFourPiF ? (x - kTwoPiHigh) - kTwoPiLow : x;
}

// trunc(v) as a sample index, clamped far inside the 64-bit range; NaN gives 0.
std::int64_t sample_index(double v);

// Frequency slope of segment j in Hz per second: ((f1 - f0) + (phase1 - phase0) / 2 pi) / (t1 - t0), in
// single precision.
float tanfreq(const Breakpoint* b, int j);

// Walks the segments of one partial that have samples below `limit`: every segment, or (selected_only) the runs
// of selected breakpoints, fading in from silence where a run follows an unselected breakpoint and out to
// silence where one precedes it. The partial stops at its last breakpoint's sample or at `limit`.
class SegmentCursor {
public:
    SegmentCursor() = default;
    SegmentCursor(const std::vector<Breakpoint>& bps, bool selected_only, double rate, std::int64_t limit);
    // The next segment with samples; false at the end of the partial.
    bool next(OscSegment& seg);
    // The sample at which the partial stops.
    std::int64_t end() const { return end_; }

private:
    bool sel(int j) const { return b_[j].selected == 1; }
    const Breakpoint* b_ = nullptr;
    int n_ = 0;
    int j_ = 0;             // next breakpoint to look at
    bool selected_only_ = false;
    bool in_run_ = false;   // selected only: j_ continues a run
    bool fade_in_ = false;  // selected only: the next segment fades in from silence
    bool restart_ = false;  // the next segment starts the phase afresh
    float phase_ = 0;
    int level_at_ = -1;  // the breakpoint whose linear level `level_` holds
    float level_ = 0;
    double R_ = 0;
    float Rf_ = 0;
    std::int64_t end_ = 0;  // no sample at or after this index
};

// The vectors the fast path may use: the widest the processor has, up to this limit (lowered by tests to run the
// narrower forms on any processor).
extern RenderVectors render_vectors_limit;

// The highest level (dB) among the breakpoints, at least db2amp's floor of -140.
float top_level(const std::vector<Breakpoint>& bps);
// The power of two by which the renderers scale every sample before rounding it to a whole number: as large as
// keeps the largest sum `count` partials of at most `top_db` can reach far below 2^53, where sums of whole numbers
// in double precision are exact. The second form takes the count and the level from partials 0 .. count-1.
double accumulation_scale(int count, float top_db);
double accumulation_scale(const std::vector<std::vector<Breakpoint>>& table, int count);
// Adds the partials `which` of `table` into acc[0 .. limit), each sample times `scale` rounded to a whole number,
// evaluating several partials at once and their sines with fast_sinf. The sums are exact, so the result does not
// depend on the order or grouping of the partials. A partial of fewer than two breakpoints adds nothing.
void render_partials(const std::vector<std::vector<Breakpoint>>& table, std::span<const int> which,
                     bool selected_only, double rate, double scale, double* acc, std::int64_t limit);
// The same for the partials next_partial() gives, one each time a lane is free, until it gives -1.
void render_partials(const std::vector<std::vector<Breakpoint>>& table, const std::function<int()>& next_partial,
                     bool selected_only, double rate, double scale, double* acc, std::int64_t limit);
// The render of the partials next_partial() gives (as above) a piece at a time: each piece may be rendered by
// another thread, one at a time, into the sums that thread holds, the lanes' state kept here between pieces.
// As every sum is exact, the samples do not depend on how the pieces fall.
class PartialStream {
public:
    PartialStream(const std::vector<std::vector<Breakpoint>>& table, std::function<int()> next_partial,
                  bool selected_only, double rate, double scale, std::int64_t limit);
    // No stream: a place for one that is moved in.
    PartialStream();
    ~PartialStream();
    PartialStream(PartialStream&&) noexcept;
    PartialStream& operator=(PartialStream&&) noexcept;
    // Sets the scale of the samples (as render_partials'), before the first piece.
    void set_scale(double scale);
    // Renders up to `blocks` blocks (of at most 128 samples of every lane) into acc[0 .. limit); false once
    // every partial is rendered.
    bool advance(double* acc, int blocks);
    // The same into sums zeroed a stretch at a time as the lanes first reach it.
    bool advance(const FreshSums& sums, int blocks);
    // The lanes from `first` on (first at least 1, below the lanes in use) moved into a stream of their own,
    // which goes on with their partials where they stand and takes no new one; this stream keeps the others.
    // Together they add what this one would have added alone.
    PartialStream split(int first);
    // The lanes holding a partial.
    int lanes_in_use() const;
    // The samples the longest of its lanes has left to render in its partial (the pieces the stream needs at
    // least), were it to take no new partial; before its first piece, the most there is.
    std::uint64_t samples_left() const;
    // The lowest sample a later piece may write, if the stream takes no new partial: where its lanes stand,
    // or the lowest there is when a lane's partial goes back in time (never_back[p] is 0) or the stream has not
    // begun; the highest there is once it is finished.
    std::int64_t lowest_ahead(const std::vector<std::uint8_t>& never_back) const;

private:
    bool advance(double* acc, const FreshSums* fresh, int blocks);
    struct Lanes;
    std::unique_ptr<Lanes> lanes_;
};
// The same for partials first, first + stride, ... below `count`.
void render_partials(const std::vector<std::vector<Breakpoint>>& table, int count, int first, int stride,
                     bool selected_only, double rate, double scale, double* acc, std::int64_t limit);
// One partial and one sample at a time with sinf, added in single precision into buf: the reference the fast
// path is measured against.
void render_partials_scalar(const std::vector<std::vector<Breakpoint>>& table, int count, int first, int stride,
                            bool selected_only, double rate, float* buf, std::int64_t limit);
