// The segments a partial sounds and the two oscillators that render them: lanes of partials evaluated together
// (the render threads' path) and the plain per-sample reference.
#include "audio/oscillator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/sine.h"
#include "core/progress.h"

namespace {

constexpr float kPiF = 3.1415927f;
constexpr float kInvPiF = 0.31830988f;
constexpr float kFourPiF = 12.566371f;
constexpr float kTwoPiF = 6.2831855f;

// The phase step per Hz, 2 pi / R rounded to float.
float phase_step(double rate) { return static_cast<float>(kTwoPi / rate); }

// Keeps the phase between 2 pi and 4 pi once it has passed 4 pi; the subtraction is done in double precision.
inline float wrap_phase(float x) { return x > kFourPiF ? static_cast<float>(static_cast<double>(x) - kTwoPi) : x; }

}  // namespace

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
        float a0 = db2amp(b_[j].amp), a1 = db2amp(b_[j + 1].amp);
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
// the reference's exactly; only the sine (fast_sinf or fast_sinf_fma, within 2 ulp), the rounding of the onset
// ramp and the order in which lanes add into the buffer differ.

namespace {

// Up to thirty-two lanes: four or eight vectors, whose phase recurrences (each a chain through a double-precision
// wrap) overlap in time. Lanes are used from the first in groups of a vector's width.
constexpr int kLanes = 32;
constexpr int kGroup = 8;
constexpr int kBlock = 128;

struct LaneBank {
    float x[kLanes] = {};      // phase
    float f[kLanes] = {};      // Hz
    float a[kLanes] = {};      // linear amplitude
    float fstep[kLanes] = {};
    float astep[kLanes] = {};
    // The block, sample-major (index i * lanes + lane): phases, replaced by the samples, and amplitudes.
    float xs[kBlock * kLanes];
    float as[kBlock * kLanes];
};

// Advances the first `lanes` lanes (a multiple of kGroup) by n samples (n <= kBlock) and leaves the samples in
// bank.xs. The recurrence runs first over the whole block, the sines after it, so that the sines of many
// samples are in flight at once.
template <bool kFma>
__attribute__((always_inline)) inline void block_body(LaneBank& bank, int n, int lanes, float k) {
    float x[kLanes], f[kLanes], a[kLanes], fs[kLanes], as[kLanes], low[kLanes];
    for (int l = 0; l < lanes; ++l) {
        x[l] = bank.x[l];
        f[l] = bank.f[l];
        a[l] = bank.a[l];
        fs[l] = bank.fstep[l];
        as[l] = bank.astep[l];
        low[l] = kFourPiF;
    }
    for (int i = 0; i < n; ++i) {
        float* xs = bank.xs + i * lanes;
        float* amp = bank.as + i * lanes;
        for (int l = 0; l < lanes; ++l) {
            a[l] += as[l];
            f[l] += fs[l];
            float xl = wrap_phase(x[l] + f[l] * k);
            x[l] = xl;
            low[l] = xl < low[l] ? xl : low[l];
            xs[l] = xl;
            amp[l] = a[l];
        }
    }
    for (int l = 0; l < lanes; ++l) {
        bank.x[l] = x[l];
        bank.f[l] = f[l];
        bank.a[l] = a[l];
    }
    // The onset ramp, x / pi at phases up to pi, folded into the amplitudes of the lanes whose block went that low.
    for (int l = 0; l < lanes; ++l) {
        if (low[l] > kPiF) continue;
        for (int i = 0; i < n; ++i) {
            float xl = bank.xs[i * lanes + l];
            if (xl <= kPiF) bank.as[i * lanes + l] *= xl * kInvPiF;
        }
    }
    const int m = n * lanes;
    for (int j = 0; j < m; ++j) {
        if constexpr (kFma)
            bank.xs[j] = fast_sinf_fma(bank.xs[j]) * bank.as[j];
        else
            bank.xs[j] = fast_sinf(bank.xs[j]) * bank.as[j];
    }
}

// Adds the block's samples of the first `active` lanes into the buffer at each lane's position. Eight lanes and
// eight samples at a time are turned from sample-major to lane-major in registers, so that each lane's samples
// are added as one vector; the rest one by one.
typedef float v8sf __attribute__((vector_size(32)));

__attribute__((always_inline)) inline v8sf load8(const float* p) {
    v8sf v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
__attribute__((always_inline)) inline void add8(float* p, v8sf v) {
    v8sf d = load8(p) + v;
    std::memcpy(p, &d, sizeof d);
}

// The interleaving steps of the 8x8 transpose (indices into the 16 lanes of two vectors); the shuffle builtin
// with constant indices is the one both GCC and clang have.
__attribute__((always_inline)) inline v8sf lo2(v8sf a, v8sf b) {
    return __builtin_shufflevector(a, b, 0, 8, 1, 9, 4, 12, 5, 13);
}
__attribute__((always_inline)) inline v8sf hi2(v8sf a, v8sf b) {
    return __builtin_shufflevector(a, b, 2, 10, 3, 11, 6, 14, 7, 15);
}
__attribute__((always_inline)) inline v8sf lo4(v8sf a, v8sf b) {
    return __builtin_shufflevector(a, b, 0, 1, 8, 9, 4, 5, 12, 13);
}
__attribute__((always_inline)) inline v8sf hi4(v8sf a, v8sf b) {
    return __builtin_shufflevector(a, b, 2, 3, 10, 11, 6, 7, 14, 15);
}
__attribute__((always_inline)) inline v8sf lo8(v8sf a, v8sf b) {
    return __builtin_shufflevector(a, b, 0, 1, 2, 3, 8, 9, 10, 11);
}
__attribute__((always_inline)) inline v8sf hi8(v8sf a, v8sf b) {
    return __builtin_shufflevector(a, b, 4, 5, 6, 7, 12, 13, 14, 15);
}

__attribute__((always_inline)) inline void scatter_body(const float* y, int n, int width, int active,
                                                        const std::int64_t* pos, float* buf) {
    for (int l0 = 0; l0 < active; l0 += kGroup) {
        bool whole = l0 + kGroup <= active;
        for (int l = l0; whole && l < l0 + kGroup; ++l) whole = pos[l] >= 0;
        int i = 0;
        if (whole) {
            for (; i + 8 <= n; i += 8) {
                v8sf r[8];
                for (int q = 0; q < 8; ++q) r[q] = load8(y + (i + q) * width + l0);
                v8sf t0 = lo2(r[0], r[1]), t1 = hi2(r[0], r[1]);
                v8sf t2 = lo2(r[2], r[3]), t3 = hi2(r[2], r[3]);
                v8sf t4 = lo2(r[4], r[5]), t5 = hi2(r[4], r[5]);
                v8sf t6 = lo2(r[6], r[7]), t7 = hi2(r[6], r[7]);
                v8sf s0 = lo4(t0, t2), s1 = hi4(t0, t2);
                v8sf s2 = lo4(t1, t3), s3 = hi4(t1, t3);
                v8sf s4 = lo4(t4, t6), s5 = hi4(t4, t6);
                v8sf s6 = lo4(t5, t7), s7 = hi4(t5, t7);
                add8(buf + pos[l0 + 0] + i, lo8(s0, s4));
                add8(buf + pos[l0 + 1] + i, lo8(s1, s5));
                add8(buf + pos[l0 + 2] + i, lo8(s2, s6));
                add8(buf + pos[l0 + 3] + i, lo8(s3, s7));
                add8(buf + pos[l0 + 4] + i, hi8(s0, s4));
                add8(buf + pos[l0 + 5] + i, hi8(s1, s5));
                add8(buf + pos[l0 + 6] + i, hi8(s2, s6));
                add8(buf + pos[l0 + 7] + i, hi8(s3, s7));
            }
        }
        for (int l = l0; l < std::min(l0 + kGroup, active); ++l) {
            int first = pos[l] < 0 ? static_cast<int>(std::min<std::int64_t>(-pos[l], n)) : 0;  // before time 0
            for (int j = std::max(i, first); j < n; ++j) buf[pos[l] + j] += y[j * width + l];
        }
    }
}

// Only the sine fuses multiply-adds: the recurrence is written without them and the file is built with
// -ffp-contract=off, so its phases are the reference's on every processor.
__attribute__((target("avx2,fma"))) void run_block_fma(LaneBank& bank, int n, int lanes, float k) {
    block_body<true>(bank, n, lanes, k);
}
void run_block_plain(LaneBank& bank, int n, int lanes, float k) { block_body<false>(bank, n, lanes, k); }
__attribute__((target("avx2,fma"))) void scatter_avx2(const float* y, int n, int width, int active,
                                                      const std::int64_t* pos, float* buf) {
    scatter_body(y, n, width, active, pos, buf);
}
void scatter_plain(const float* y, int n, int width, int active, const std::int64_t* pos, float* buf) {
    scatter_body(y, n, width, active, pos, buf);
}

bool has_avx2_fma() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return has;
}

void run_block(LaneBank& bank, int n, int lanes, float k) {
    if (has_avx2_fma())
        run_block_fma(bank, n, lanes, k);
    else
        run_block_plain(bank, n, lanes, k);
}
void scatter(const float* y, int n, int width, int active, const std::int64_t* pos, float* buf) {
    if (has_avx2_fma())
        scatter_avx2(y, n, width, active, pos, buf);
    else
        scatter_plain(y, n, width, active, pos, buf);
}

struct Lane {
    SegmentCursor cur;
    std::int64_t pos = 0;  // buffer index of the next sample
    std::int64_t rem = 0;  // samples left in the current segment
};

}  // namespace

void render_partials(const std::vector<std::vector<Breakpoint>>& table, int count, int first, int stride,
                     bool selected_only, double rate, float* buf, std::int64_t limit) {
    const float k = phase_step(rate);
    ProgressCounter progress;  // oscillator-samples, for the render's progress line
    LaneBank bank;
    Lane lanes[kLanes];
    int active = 0;  // lanes 0 .. active-1 hold a partial
    int next_partial = first;

    auto start_segment = [&](int l) {
        OscSegment seg;
        if (!lanes[l].cur.next(seg)) return false;
        if (seg.start_run) bank.x[l] = seg.phase;
        bank.a[l] = seg.a;
        bank.f[l] = seg.f;
        bank.astep[l] = seg.astep;
        bank.fstep[l] = seg.fstep;
        lanes[l].pos = seg.s;
        lanes[l].rem = seg.e - seg.s;
        return true;
    };
    // Gives lane l the next partial that has samples; false when none is left.
    auto start_partial = [&](int l) {
        while (next_partial < count) {
            const auto& bps = table[static_cast<std::size_t>(next_partial)];
            next_partial += stride;
            lanes[l].cur = SegmentCursor(bps, selected_only, rate, limit);
            if (start_segment(l)) return true;
        }
        return false;
    };
    // Lane l has finished for good: the last busy lane takes its place, so busy lanes stay at the front.
    auto retire_lane = [&](int l) {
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
    };

    while (active < kLanes && start_partial(active)) ++active;
    while (active > 0) {
        std::int64_t n = kBlock;
        for (int l = 0; l < active; ++l) n = std::min(n, lanes[l].rem);
        const int width = (active + kGroup - 1) / kGroup * kGroup;
        run_block(bank, static_cast<int>(n), width, k);
        progress.add(static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(active));
        std::int64_t pos[kLanes];
        for (int l = 0; l < active; ++l) pos[l] = lanes[l].pos;
        scatter(bank.xs, static_cast<int>(n), width, active, pos, buf);
        bool finished[kLanes] = {};
        for (int l = 0; l < active; ++l) {
            Lane& ln = lanes[l];
            ln.pos += n;
            ln.rem -= n;
            if (ln.rem == 0 && !start_segment(l)) finished[l] = !start_partial(l);
        }
        for (int l = active - 1; l >= 0; --l)
            if (finished[l]) retire_lane(l);
    }
}
