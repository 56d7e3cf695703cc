// The sine table, built once at start-up.
#include "live/sine_table.h"

#include <cmath>

#include "core/table.h"

std::vector<float> Sin;

const std::vector<float>& makeSin(int n) {
    Sin.assign(static_cast<std::size_t>(n > 0 ? n : 0), 0.0f);
    for (int i = 0; i < n; ++i) Sin[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(kTwoPi * i / n));
    return Sin;
}
