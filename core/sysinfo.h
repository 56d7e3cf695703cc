// What the host tells about itself: processor brand and counts, available processors, system version.
#pragma once

#include <cstddef>
#include <string>

// The widths of vector the sound loops are written for: none (plain code), AVX2 with FMA, AVX-512.
enum class RenderVectors { plain, avx2, avx512 };

struct CpuInfo {
    std::string brand;  // processor brand, cut to 27 characters when it has 28 or more
    int physical = 0;   // physical cores
    int logical = 0;    // logical processors
};

// The record read at start-up, for the banner and the menu's title entry.
extern CpuInfo gCpuInfo;

// Fills the record from the system; missing values stay empty or 0.
void getCPUinfo(CpuInfo& info);
// Number of processors available to this process (at least 1).
int getCPUnum();
// Cuts a brand of 28 characters or more to its first 27.
std::string cut_brand(const std::string& brand);
// The host system's name and release, e.g. "Linux" and "6.1.0"; empty when unknown.
void system_version(std::string& name, std::string& release);

// Bytes the program may still take for new data: half the memory the system reports available (MemAvailable,
// else the free physical pages), leaving room for the rest of the program and the system. memory_cap, when not
// 0, caps it (tests and the fuzz target set it).
std::size_t memory_for_new_data();
extern std::size_t memory_cap;
