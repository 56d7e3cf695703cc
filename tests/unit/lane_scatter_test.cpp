// Adding a block of lanes into the render's sums: every form of the vectors gives, bit for bit, what adding each
// sample rounded to a whole number one at a time gives, for lanes together, apart, in groups and partly before
// index 0.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "synth/lane_scatter.h"

namespace {

// One sample at a time, rounded in double precision.
void reference(const std::vector<float>& y, int n, int width, int active, const std::int64_t* pos,
               std::vector<double>& acc, std::int64_t base) {
    for (int l = 0; l < active; ++l)
        for (int i = 0; i < n; ++i)
            if (pos[l] + i >= 0) acc[static_cast<std::size_t>(base + pos[l] + i)] += std::nearbyint(
                                     static_cast<double>(y[static_cast<std::size_t>(i * width + l)]));
}

enum class Layout { together, groups_of_16, groups_of_8, apart, before_zero };

TEST(LaneScatter, EveryFormAddsTheSameWholeNumbers) {
    __builtin_cpu_init();
    const bool runs_avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    const bool runs_avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                             __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> big(-3.0e9f, 3.0e9f), small(-3.0f, 3.0f);
    constexpr std::int64_t kBase = 200;  // room before position 0 for lanes that start before it
    for (Layout layout : {Layout::together, Layout::groups_of_16, Layout::groups_of_8, Layout::apart,
                          Layout::before_zero})
        for (int width : {4, 8, 16, 24, 32})
            for (int active : {1, 3, 4, 8, 12, 16, 24, 32}) {
                if (active > width) continue;
                for (int n : {1, 7, 8, 9, 61, 128}) {
                    std::vector<float> y(static_cast<std::size_t>(n * width));
                    // Large samples and ones near halves (ties round to even), and lanes past `active` that
                    // must be left alone.
                    for (std::size_t k = 0; k < y.size(); ++k)
                        y[k] = k % 3 == 0 ? big(rng) : k % 3 == 1 ? small(rng) : std::round(small(rng)) + 0.5f;
                    std::int64_t pos[32];
                    for (int l = 0; l < 32; ++l) {
                        switch (layout) {
                        case Layout::together: pos[l] = 40; break;
                        case Layout::groups_of_16: pos[l] = 10 + 3 * (l / 16); break;
                        case Layout::groups_of_8: pos[l] = 50 - 5 * (l / 8); break;
                        case Layout::apart: pos[l] = 7 * l % 23 + (l % 2); break;
                        case Layout::before_zero: pos[l] = l % 3 == 0 ? -static_cast<std::int64_t>(l % 9) - 1 : l; break;
                        }
                    }
                    std::vector<double> want(static_cast<std::size_t>(kBase + 200), 0.0);
                    for (std::size_t k = 0; k < want.size(); ++k) want[k] = static_cast<double>(k % 5) * 1.0e6;
                    std::vector<double> start = want;
                    reference(y, n, width, active, pos, want, kBase);
                    for (RenderVectors v : {RenderVectors::plain, RenderVectors::avx2, RenderVectors::avx512}) {
                        if (v == RenderVectors::avx2 && !runs_avx2) continue;
                        if (v == RenderVectors::avx512 && !runs_avx512) continue;
                        std::vector<double> got = start;
                        scatter_lanes(v, y.data(), n, width, active, pos, got.data() + kBase);
                        for (std::size_t k = 0; k < got.size(); ++k)
                            ASSERT_EQ(std::bit_cast<std::uint64_t>(got[k]), std::bit_cast<std::uint64_t>(want[k]))
                                << "vectors " << static_cast<int>(v) << ", layout " << static_cast<int>(layout)
                                << ", width " << width << ", active " << active << ", n " << n << ", index "
                                << static_cast<std::int64_t>(k) - kBase;
                    }
                }
            }
}

}  // namespace
