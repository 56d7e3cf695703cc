// The plain walk over every breakpoint of the table: the baseline the edit benchmarks are measured against.
#pragma once

#include <benchmark/benchmark.h>

#include "core/table.h"

// One pass that reads each breakpoint's time and frequency, as little as any edit must do.
inline void walk_every_breakpoint(benchmark::State& state) {
    for (auto _ : state) {
        float sum = 0;
        for (const auto& p : parray)
            for (const auto& b : p) sum += b.time + b.freq;
        benchmark::DoNotOptimize(sum);
    }
}
