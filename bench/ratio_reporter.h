// A console reporter that also prints each benchmark's time as a ratio to a named baseline of the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Each benchmark's adjusted real time in seconds, by name.
using BenchTimes = std::map<std::string, double>;

// Prints one measured figure beside its goal: "  what  value  (goal: goal)".
inline void print_goal(const std::string& what, const std::string& value, const std::string& goal) {
    std::printf("  %-58s %14s   (goal: %s)\n", what.c_str(), value.c_str(), goal.c_str());
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::string baseline, std::function<void(const BenchTimes&)> summary = {})
        : baseline_(std::move(baseline)), summary_(std::move(summary)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (r.run_type == Run::RT_Iteration)  // in seconds: benchmarks may report in different units
                times_[r.benchmark_name()] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        auto base = times_.find(baseline_);
        if (base != times_.end() && base->second > 0) {
            std::printf("\nRatios to %s (same run):\n", baseline_.c_str());
            for (const auto& [name, t] : times_)
                if (name != baseline_) std::printf("  %-50s %6.2fx\n", name.c_str(), t / base->second);
        }
        if (summary_) {
            std::printf("\nAgainst the goals (same run):\n");
            summary_(times_);
        }
    }

private:
    std::string baseline_;
    std::function<void(const BenchTimes&)> summary_;
    BenchTimes times_;
};

// main() for a benchmark program whose ratios are taken against `baseline`; the second form then calls
// summary(times) to print the figures beside their goals.
#define RATIO_BENCHMARK_MAIN(baseline) RATIO_BENCHMARK_MAIN_WITH(baseline, {})
#define RATIO_BENCHMARK_MAIN_WITH(baseline, summary)           \
    int main(int argc, char** argv) {                          \
        benchmark::Initialize(&argc, argv);                    \
        RatioReporter reporter(baseline, summary);             \
        benchmark::RunSpecifiedBenchmarks(&reporter);          \
        benchmark::Shutdown();                                 \
        return 0;                                              \
    }
