// The sine table of the live oscillator banks: one period in R entries, so that an integer phase step of f
// entries per frame sounds f Hz.
#pragma once

#include <vector>

extern std::vector<float> Sin;

// Builds `Sin` with n entries, entry i = sin(2 pi i / n) computed in double and rounded to float; returns it.
const std::vector<float>& makeSin(int n);
