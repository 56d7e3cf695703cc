// A console reporter that also prints each benchmark's time as a ratio to a named baseline of the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::string baseline) : baseline_(std::move(baseline)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (r.run_type == Run::RT_Iteration)  // in seconds: benchmarks may report in different units
                times_[r.benchmark_name()] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        auto base = times_.find(baseline_);
        if (base == times_.end() || base->second <= 0) return;
        std::printf("\nRatios to %s (same run):\n", baseline_.c_str());
        for (const auto& [name, t] : times_)
            if (name != baseline_) std::printf("  %-50s %6.2fx\n", name.c_str(), t / base->second);
    }

private:
    std::string baseline_;
    std::map<std::string, double> times_;
};

// main() for a benchmark program whose ratios are taken against `baseline`.
#define RATIO_BENCHMARK_MAIN(baseline)                         \
    int main(int argc, char** argv) {                          \
        benchmark::Initialize(&argc, argv);                    \
        RatioReporter reporter(baseline);                      \
        benchmark::RunSpecifiedBenchmarks(&reporter);          \
        benchmark::Shutdown();                                 \
        return 0;                                              \
    }
