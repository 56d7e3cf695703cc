// The segments a partial sounds and the two oscillators that render them: lanes of partials evaluated together
// (the render threads' path) and the plain per-sample reference.
#include "synth/oscillator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

#include <immintrin.h>

#include "synth/lane_scatter.h"
#include "synth/sine.h"
#include "core/progress.h"
#include "core/vector_targets.h"

namespace {

constexpr float kPiF = 3.1415927f;
constexpr float kInvPiF = 0.31830988f;
constexpr float kTwoPiF = 6.2831855f;

// The phase step per Hz, 2 pi / R rounded to float.
float phase_step(double rate) { return static_cast<float>(kTwoPi / rate); }

}  // namespace

RenderVectors render_vectors_limit = RenderVectors::avx512;

std::int64_t sample_index(double v) {
    constexpr double kFar = 4.0e18;
    if (!(v == v)) return 0;
    if (v >= kFar) return static_cast<std::int64_t>(kFar);
    if (v <= -kFar) return -static_cast<std::int64_t>(kFar);
    return static_cast<std::int64_t>(v);
}

float tanfreq(const Breakpoint* b, int j) {
    return ((b[j + 1].freq - b[j].freq) + (b[j + 1].phase - b[j].phase) / kTwoPiF) / (b[j + 1].time - b[j].time);
}

SegmentCursor::SegmentCursor(const std::vector<Breakpoint>& bps, bool selected_only, double rate,
                             std::int64_t limit)
    : b_(bps.data()), n_(static_cast<int>(bps.size())), selected_only_(selected_only), R_(rate),
      Rf_(static_cast<float>(rate)) {
    if (n_ < 2) {
        n_ = 0;
        return;
    }
    end_ = std::min(sample_index(b_[n_ - 1].time * R_), limit);
    restart_ = !selected_only_;
    phase_ = b_[0].phase;
}

bool SegmentCursor::next(OscSegment& seg) {
    while (j_ < n_ - 1) {
        int j = j_;
        if (selected_only_ && !in_run_) {
            if (!sel(j)) {
                ++j_;
                continue;
            }
            if (j > 0 && !sel(j - 1)) fade_in_ = true;
            in_run_ = true;
            restart_ = true;
            phase_ = b_[j].phase;
        }
        // Where this segment leaves the scan: a run goes on at j + 1 or ends there, the scan resuming after it.
        bool run_ends = selected_only_ && !sel(j + 1);
        j_ = run_ends ? j + 2 : j + 1;
        if (run_ends) in_run_ = false;

        std::int64_t s = sample_index(b_[j].time * R_);
        if (s >= end_) continue;
        std::int64_t e = std::min(sample_index(b_[j + 1].time * R_), end_);
        if (e >= end_) j_ = n_;  // the partial stops when its samples reach the end
        float dt = b_[j + 1].time - b_[j].time;
        // Each breakpoint's level is converted once: the end of one segment is the start of the next.
        float a0 = j == level_at_ ? level_ : db2amp(b_[j].amp);
        float a1 = db2amp(b_[j + 1].amp);
        level_at_ = j + 1;
        level_ = a1;
        float a = a0;
        float astep = (a1 - a0) / dt;
        if (selected_only_) {
            if (fade_in_) {
                a = 0;
                astep = a1 / dt;
                fade_in_ = false;
            }
            if (run_ends) astep = (0 - a0) / dt;
            if (run_ends) fade_in_ = true;
        }
        if (e <= s) continue;  // closer than a sample: no samples, the phase carries on
        seg.s = s;
        seg.e = e;
        seg.a = a;
        seg.astep = astep / Rf_;
        seg.f = b_[j].freq;
        seg.fstep = tanfreq(b_, j) / Rf_;
        seg.start_run = restart_;
        seg.phase = phase_;
        restart_ = false;
        return true;
    }
    return false;
}

void render_partials_scalar(const std::vector<std::vector<Breakpoint>>& table, int count, int first, int stride,
                            bool selected_only, double rate, float* buf, std::int64_t limit) {
    const float k = phase_step(rate);
    for (int p = first; p < count; p += stride) {
        SegmentCursor cur(table[static_cast<std::size_t>(p)], selected_only, rate, limit);
        OscSegment seg;
        float x = 0;
        while (cur.next(seg)) {
            if (seg.start_run) x = seg.phase;
            float a = seg.a, f = seg.f;
            for (std::int64_t s = seg.s; s < seg.e; ++s) {
                a += seg.astep;
                f += seg.fstep;
                x += f * k;
                x = wrap_phase(x);
                float y = std::sin(x) * a;
                if (x <= kPiF) y = y * x / kPiF;
                if (s >= 0) buf[s] += y;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Lanes: kLanes partials advance together, one per lane, for blocks of samples that end where the first of their
// current segments ends. The recurrence is the reference's, operation for operation, so each lane's phases are
// the reference's exactly; only the sine (fast_sinf, fast_sinf_fma or near_sinf_fma, within 2 ulp) and the
// rounding of the onset ramp differ. Each sample, scaled, is rounded to a whole number before it is added, so the
// sums are exact and do not depend on which partials share a lane, a block or a thread.

namespace {

// Up to thirty-two lanes: four or eight vectors, whose phase recurrences (each a chain through a double-precision
// wrap) overlap in time. Lanes are used from the first in groups of a vector's width; the last few partials of a
// render run four wide.
constexpr int kLanes = 32;
constexpr int kGroup = 8;
constexpr int kBlock = 128;

struct LaneBank {
    float x[kLanes] = {};      // phase
    float f[kLanes] = {};      // Hz
    float a[kLanes] = {};      // linear amplitude, scaled
    float fstep[kLanes] = {};
    float astep[kLanes] = {};
    // The block's samples, sample-major (index i * lanes + lane).
    float xs[kBlock * kLanes];
};

// How a block's lanes may be evaluated more cheaply, decided before it from bounds on their phases.
struct BlockKind {
    bool near = false;  // every phase stays within kNearWrapLimit: the single-precision wrap, an unbounded sine
    bool ramp = true;   // some phase may lie at or below pi, where the onset ramp applies
};

// Advances lanes L0 .. L0+W-1 from sample i0 to i1 of the block (i1 <= kBlock) and leaves their samples in rows
// i0 .. i1-1 of bank.xs, whose rows hold `row` lanes. Each sample's phase, onset ramp and sine are computed
// together, in registers: the sines of one sample overlap the recurrence of the next, and the block is written once.
template <bool kFma, bool kNear, bool kRamp, int W>
__attribute__((always_inline)) inline void block_body(LaneBank& bank, int i0, int i1, float k, int L0, int row) {
    float x[W], f[W], a[W], fs[W], as[W];
    for (int l = 0; l < W; ++l) {
        x[l] = bank.x[L0 + l];
        f[l] = bank.f[L0 + l];
        a[l] = bank.a[L0 + l];
        fs[l] = bank.fstep[L0 + l];
        as[l] = bank.astep[L0 + l];
    }
    for (int i = i0; i < i1; ++i) {
        float* ys = bank.xs + i * row + L0;
        for (int l = 0; l < W; ++l) {
            a[l] += as[l];
            f[l] += fs[l];
            float xl = kNear ? wrap_phase_near(x[l] + f[l] * k) : wrap_phase(x[l] + f[l] * k);
            x[l] = xl;
            // The onset ramp, x / pi at phases up to pi.
            float amp = kRamp && xl <= kPiF ? a[l] * (xl * kInvPiF) : a[l];
            if constexpr (kFma && kNear)
                ys[l] = near_sinf_fma(xl) * amp;
            else if constexpr (kFma)
                ys[l] = fast_sinf_fma(xl) * amp;
            else
                ys[l] = fast_sinf<!kNear>(xl) * amp;
        }
    }
    for (int l = 0; l < W; ++l) {
        bank.x[L0 + l] = x[l];
        bank.f[L0 + l] = f[l];
        bank.a[L0 + l] = a[l];
    }
}

// The block for the first `lanes` lanes (4, or a multiple of kGroup up to kLanes). With 32 vector registers
// (kWide) each width is one loop, the lanes' state in registers; with 16 the state of more than sixteen lanes
// would live on the stack, its recurrence passing through memory, so wider banks run as passes of sixteen.
template <bool kFma, bool kWide, bool kNear, bool kRamp>
__attribute__((always_inline)) inline void block_width(LaneBank& bank, int i0, int i1, int lanes, float k) {
    if constexpr (kWide) {
        switch (lanes) {
        case 4: block_body<kFma, kNear, kRamp, 4>(bank, i0, i1, k, 0, 4); break;
        case 8: block_body<kFma, kNear, kRamp, 8>(bank, i0, i1, k, 0, 8); break;
        case 16: block_body<kFma, kNear, kRamp, 16>(bank, i0, i1, k, 0, 16); break;
        case 24: block_body<kFma, kNear, kRamp, 24>(bank, i0, i1, k, 0, 24); break;
        default: block_body<kFma, kNear, kRamp, kLanes>(bank, i0, i1, k, 0, kLanes); break;
        }
    } else {
        for (int L0 = 0; L0 < lanes;) {
            int left = lanes - L0;
            if (left >= 16) {
                block_body<kFma, kNear, kRamp, 16>(bank, i0, i1, k, L0, lanes);
                L0 += 16;
            } else if (left >= 8) {
                block_body<kFma, kNear, kRamp, 8>(bank, i0, i1, k, L0, lanes);
                L0 += 8;
            } else {
                block_body<kFma, kNear, kRamp, 4>(bank, i0, i1, k, L0, lanes);
                L0 += 4;
            }
        }
    }
}
template <bool kFma, bool kWide>
__attribute__((always_inline)) inline void block_any(LaneBank& bank, int i0, int i1, int lanes, BlockKind kind,
                                                     float k) {
    if (kind.near) {
        if (kind.ramp)
            block_width<kFma, kWide, true, true>(bank, i0, i1, lanes, k);
        else
            block_width<kFma, kWide, true, false>(bank, i0, i1, lanes, k);
    } else {
        block_width<kFma, kWide, false, true>(bank, i0, i1, lanes, k);
    }
}

// Only the sine fuses multiply-adds: the recurrence is written without them and the file is built with
// -ffp-contract=off, so its phases are the reference's on every processor.
__attribute__((target("avx2,fma"))) void run_block_fma(LaneBank& bank, int i0, int i1, int lanes, BlockKind kind,
                                                        float k) {
    block_any<true, false>(bank, i0, i1, lanes, kind, k);
}
void run_block_plain(LaneBank& bank, int i0, int i1, int lanes, BlockKind kind, float k) {
    block_any<false, false>(bank, i0, i1, lanes, kind, k);
}
__attribute__((target(LT_AVX512))) void run_block_avx512(LaneBank& bank, int i0, int i1, int lanes, BlockKind kind,
                                                          float k) {
    block_any<true, true>(bank, i0, i1, lanes, kind, k);
}

bool has_avx2_fma() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return has;
}

bool has_avx512() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
               __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
    }();
    return has;
}

// The widest vectors the processor has, within render_vectors_limit.
RenderVectors vectors_in_use() {
    if (render_vectors_limit >= RenderVectors::avx512 && has_avx512()) return RenderVectors::avx512;
    if (render_vectors_limit >= RenderVectors::avx2 && has_avx2_fma()) return RenderVectors::avx2;
    return RenderVectors::plain;
}

void run_block(RenderVectors v, LaneBank& bank, int i0, int i1, int lanes, BlockKind kind, float k) {
    if (v == RenderVectors::avx512)
        run_block_avx512(bank, i0, i1, lanes, kind, k);
    else if (v == RenderVectors::avx2)
        run_block_fma(bank, i0, i1, lanes, kind, k);
    else
        run_block_plain(bank, i0, i1, lanes, kind, k);
}

// What the next m samples of the first `active` lanes (of `width`) may reach. Each sample moves a frequency by its
// step and a phase by at most the largest |f| k of the stretch, bounded with room for rounding; NaN gives the
// general kind. Near: every phase stays within kNearWrapLimit. No ramp: every phase starts above pi and, its
// frequency staying above zero, only grows (or wraps, to above 2 pi).
BlockKind block_kind(const LaneBank& bank, int width, int active, std::int64_t m, float k) {
    BlockKind kind;
    float top = 0;
    bool above_pi = true;
    const float steps = static_cast<float>(m + 1);
    for (int l = 0; l < width; ++l) {
        float fs = std::fabs(bank.fstep[l]), f = bank.f[l];
        float fmax = std::fabs(f) + steps * fs;
        float reach = std::fabs(bank.x[l]) + steps * fmax * k;
        top = reach > top || !(reach == reach) ? reach : top;
        if (l < active) above_pi = above_pi && bank.x[l] > kPiF && f - steps * (fs + std::fabs(f) * 1.2e-7f) > 0;
    }
    kind.near = top < 0.5f * kNearWrapLimit;
    kind.ramp = !(kind.near && above_pi);
    return kind;
}

struct Lane {
    SegmentCursor cur;
    std::int64_t pos = 0;  // buffer index of the next sample
    std::int64_t rem = 0;  // samples left in the current segment
    bool pending = false;  // `seg` is the next segment, fetched but not yet started (it does not follow on)
    OscSegment seg;
    std::int64_t ready_to = 0;  // fresh sums: the stretches from pos up to here are zero or written
    int partial = -1;           // the table's index of the lane's partial
};

// The lanes in use: 4 for the last few partials, otherwise a whole number of groups.
int lane_width(int active) { return active <= 4 ? 4 : (active + kGroup - 1) / kGroup * kGroup; }

}  // namespace

float top_level(const std::vector<Breakpoint>& bps) {
    float top = -140;  // db2amp's floor
    for (const Breakpoint& b : bps) top = std::max(top, b.amp);
    return top;
}

double accumulation_scale(int count, float top_db) {
    // No partial is louder than the highest level (levels rise with their decibels), so no sum of `count` of them
    // exceeds count times it; twice that leaves room for the drift of a level ramped sample by sample, and a
    // scale that puts it below 2^48 keeps every sample below 2^51 and every sum below 2^53.
    const double loudest = static_cast<double>(std::max(count, 1)) * db2amp(top_db);
    if (!(loudest > 0) || !std::isfinite(loudest)) return 1;
    int e = std::clamp(47 - std::ilogb(2 * loudest), -100, 100);
    return std::ldexp(1.0, e);
}

double accumulation_scale(const std::vector<std::vector<Breakpoint>>& table, int count) {
    float top = -140;
    for (int p = 0; p < count; ++p) top = std::max(top, top_level(table[static_cast<std::size_t>(p)]));
    return accumulation_scale(count, top);
}

void render_partials(const std::vector<std::vector<Breakpoint>>& table, std::span<const int> which,
                     bool selected_only, double rate, double scale, double* acc, std::int64_t limit) {
    std::size_t next = 0;
    render_partials(table, [&] { return next < which.size() ? which[next++] : -1; }, selected_only, rate, scale,
                    acc, limit);
}

// The lanes of a stream between its pieces: their partials, segments, recurrences and the block's samples. Aligned
// so that two streams, written every block by different workers, never share a cache line.
struct alignas(128) PartialStream::Lanes {
    Lanes(const std::vector<std::vector<Breakpoint>>& t, std::function<int()> next, bool sel, double rate,
          double scale, std::int64_t lim)
        : table(t), next_partial(std::move(next)), selected_only(sel), R(rate), limit(lim), k(phase_step(rate)),
          gain(static_cast<float>(scale)), vectors(vectors_in_use()) {}

    const std::vector<std::vector<Breakpoint>>& table;
    const std::function<int()> next_partial;
    const bool selected_only;
    const double R;
    const std::int64_t limit;
    const float k;
    float gain;
    const RenderVectors vectors;
    bool filled = false;  // the lanes have taken their first partials
    int active = 0;       // lanes 0 .. active-1 hold a partial
    const double* ready_acc = nullptr;  // the fresh sums the lanes' ready_to refer to
    ProgressCounter progress;  // oscillator-samples, for the render's progress line
    LaneBank bank;
    Lane lanes[kLanes];

    void load_segment(int l, const OscSegment& seg) {
        if (seg.start_run) bank.x[l] = seg.phase;
        bank.a[l] = seg.a * gain;
        bank.f[l] = seg.f;
        bank.astep[l] = seg.astep * gain;
        bank.fstep[l] = seg.fstep;
        lanes[l].rem = seg.e - seg.s;
    }
    bool start_segment(int l) {
        Lane& ln = lanes[l];
        if (!ln.pending && !ln.cur.next(ln.seg)) return false;
        ln.pending = false;
        load_segment(l, ln.seg);
        ln.pos = ln.ready_to = ln.seg.s;
        return true;
    }
    // Gives lane l the next partial that has samples; false when none is left.
    bool start_partial(int l) {
        for (int p; (p = next_partial()) >= 0;) {
            const auto& bps = table[static_cast<std::size_t>(p)];
            lanes[l].cur = SegmentCursor(bps, selected_only, R, limit);
            lanes[l].pending = false;
            lanes[l].partial = p;
            if (start_segment(l)) return true;
        }
        return false;
    }
    // Lane l has finished for good: the last busy lane takes its place, so busy lanes stay at the front.
    void retire_lane(int l) {
        int last = --active;
        if (l != last) {
            lanes[l] = lanes[last];
            bank.x[l] = bank.x[last];
            bank.f[l] = bank.f[last];
            bank.a[l] = bank.a[last];
            bank.fstep[l] = bank.fstep[last];
            bank.astep[l] = bank.astep[last];
        }
        bank.a[last] = bank.astep[last] = bank.f[last] = bank.fstep[last] = bank.x[last] = 0;
    }
    // One block of every busy lane into acc (or the fresh sums, each stretch zeroed before its first sample):
    // it runs until some lane's partial ends or jumps (a new run, a gap); within it, a lane whose segment ends
    // goes straight on with the next one, which starts where it ended.
    void block(double* acc, const FreshSums* fresh) {
        const int width = lane_width(active);
        int done = 0;
        bool jump = false;
        while (done < kBlock && !jump) {
            std::int64_t m = kBlock - done;
            for (int l = 0; l < active; ++l) m = std::min(m, lanes[l].rem);
            run_block(vectors, bank, done, done + static_cast<int>(m), width, block_kind(bank, width, active, m, k), k);
            done += static_cast<int>(m);
            for (int l = 0; l < active; ++l) {
                Lane& ln = lanes[l];
                ln.rem -= m;
                if (ln.rem > 0 || ln.pending) continue;
                if (!ln.cur.next(ln.seg)) {
                    jump = true;
                } else if (ln.seg.s != ln.pos + done) {
                    ln.pending = true;
                    jump = true;
                } else {
                    load_segment(l, ln.seg);
                }
            }
        }
        progress.add(static_cast<std::uint64_t>(done) * static_cast<std::uint64_t>(active));
        std::int64_t pos[kLanes];
        for (int l = 0; l < active; ++l) pos[l] = lanes[l].pos;
        if (fresh)
            for (int l = 0; l < active; ++l) {
                Lane& ln = lanes[l];
                if (ln.pos + done > ln.ready_to) ln.ready_to = fresh->prepare(ln.pos, ln.pos + done);
            }
        scatter_lanes(vectors, bank.xs, done, width, active, pos, acc);
        bool finished[kLanes] = {};
        for (int l = 0; l < active; ++l) {
            Lane& ln = lanes[l];
            ln.pos += done;
            if (ln.rem == 0 && !start_segment(l)) finished[l] = !start_partial(l);
        }
        for (int l = active - 1; l >= 0; --l)
            if (finished[l]) retire_lane(l);
    }
};

PartialStream::PartialStream(const std::vector<std::vector<Breakpoint>>& table, std::function<int()> next_partial,
                             bool selected_only, double rate, double scale, std::int64_t limit)
    : lanes_(std::make_unique<Lanes>(table, std::move(next_partial), selected_only, rate, scale, limit)) {}

PartialStream::PartialStream() = default;
PartialStream::~PartialStream() = default;
PartialStream::PartialStream(PartialStream&&) noexcept = default;
PartialStream& PartialStream::operator=(PartialStream&&) noexcept = default;

bool PartialStream::advance(double* acc, int blocks) { return advance(acc, nullptr, blocks); }

bool PartialStream::advance(const FreshSums& sums, int blocks) {
    Lanes& s = *lanes_;
    // What the lanes know to be zero is of the sums they wrote last.
    if (sums.acc != s.ready_acc) {
        for (Lane& ln : s.lanes) ln.ready_to = std::numeric_limits<std::int64_t>::min();
        s.ready_acc = sums.acc;
    }
    return advance(sums.acc, &sums, blocks);
}

bool PartialStream::advance(double* acc, const FreshSums* fresh, int blocks) {
    Lanes& s = *lanes_;
    if (!s.filled) {
        s.filled = true;
        while (s.active < kLanes && s.start_partial(s.active)) ++s.active;
    }
    for (int b = 0; b < blocks && s.active > 0; ++b) s.block(acc, fresh);
    if (s.active == 0) s.progress.flush();
    return s.active > 0;
}

void PartialStream::set_scale(double scale) { lanes_->gain = static_cast<float>(scale); }

PartialStream PartialStream::split(int first) {
    Lanes& s = *lanes_;
    PartialStream out(s.table, [] { return -1; }, s.selected_only, s.R, static_cast<double>(s.gain), s.limit);
    Lanes& o = *out.lanes_;
    o.filled = true;
    for (int l = first; l < s.active; ++l) {
        const int j = o.active++;
        o.lanes[j] = s.lanes[l];
        o.bank.x[j] = s.bank.x[l];
        o.bank.f[j] = s.bank.f[l];
        o.bank.a[j] = s.bank.a[l];
        o.bank.fstep[j] = s.bank.fstep[l];
        o.bank.astep[j] = s.bank.astep[l];
        s.bank.a[l] = s.bank.astep[l] = s.bank.f[l] = s.bank.fstep[l] = s.bank.x[l] = 0;
    }
    s.active = std::min(s.active, first);
    return out;
}

int PartialStream::lanes_in_use() const { return lanes_->active; }

std::uint64_t PartialStream::samples_left() const {
    const Lanes& s = *lanes_;
    if (!s.filled) return std::numeric_limits<std::uint64_t>::max();
    std::int64_t left = 0;
    for (int l = 0; l < s.active; ++l) left = std::max(left, s.lanes[l].cur.end() - s.lanes[l].pos);
    return static_cast<std::uint64_t>(left);
}

std::int64_t PartialStream::lowest_ahead(const std::vector<std::uint8_t>& never_back) const {
    const Lanes& s = *lanes_;
    if (!s.filled) return std::numeric_limits<std::int64_t>::min();
    std::int64_t lowest = std::numeric_limits<std::int64_t>::max();
    for (int l = 0; l < s.active; ++l) {
        const Lane& ln = s.lanes[l];
        const auto p = static_cast<std::size_t>(ln.partial);
        if (p >= never_back.size() || !never_back[p]) return std::numeric_limits<std::int64_t>::min();
        lowest = std::min(lowest, ln.pos);
    }
    return lowest;
}

void render_partials(const std::vector<std::vector<Breakpoint>>& table, const std::function<int()>& next_partial,
                     bool selected_only, double rate, double scale, double* acc, std::int64_t limit) {
    PartialStream stream(table, next_partial, selected_only, rate, scale, limit);
    while (stream.advance(acc, std::numeric_limits<int>::max())) {
    }
}

void render_partials(const std::vector<std::vector<Breakpoint>>& table, int count, int first, int stride,
                     bool selected_only, double rate, double scale, double* acc, std::int64_t limit) {
    std::vector<int> which;
    for (int p = first; p < count; p += stride) which.push_back(p);
    render_partials(table, which, selected_only, rate, scale, acc, limit);
}
