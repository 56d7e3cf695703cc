// Processor and system queries, read from /proc/cpuinfo, sysconf, sched_getaffinity and uname.
#include "core/sysinfo.h"

#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <utility>

// Asks the system about its processors, name and available memory, with fallbacks where a source
// gives nothing usable. getCPUinfo builds its record from text lines and counts distinct cores,
// getCPUnum prefers this process's affinity mask, and memory_for_new_data halves what is available
// before applying the shared memory_cap. The queries ask the system anew at each call.
std::string cut_brand(const std::string& brand) { return brand.size() >= 28 ? brand.substr(0, 27) : brand; }

static std::string trim(const std::string& s) {
    auto a = s.find_first_not_of(" \t");
    // Text made of blanks alone gives an empty string; past this test the second search must
    // succeed.
    if (a == std::string::npos) return {};
    auto b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

CpuInfo gCpuInfo;

void getCPUinfo(CpuInfo& info) {
    info = CpuInfo{};
    std::ifstream in("/proc/cpuinfo");
    std::string line, physical_id = "0";
    // Logical processors on one core repeat the same pair, so the set counts cores: two packages
    // with cores 0 to 3 give eight pairs. A core id is paired with the last physical id read, or
    // "0" before the first.
    std::set<std::pair<std::string, std::string>> cores;
    while (std::getline(in, line)) {
        auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = trim(line.substr(0, colon)), value = trim(line.substr(colon + 1));
        if (key == "model name" && info.brand.empty()) info.brand = cut_brand(value);
        else if (key == "physical id") physical_id = value;
        else if (key == "core id") cores.insert({physical_id, value});
    }
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    info.logical = online > 0 ? static_cast<int>(online) : 0;
    info.physical = cores.empty() ? info.logical : static_cast<int>(cores.size());
}

int getCPUnum() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The mask can name fewer processors than are online, so it is asked first.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

void system_version(std::string& name, std::string& release) {
    struct utsname u;
    if (uname(&u) != 0) {
        name.clear();
        release.clear();
        return;
    }
    name = u.sysname;
    release = u.release;
}

std::size_t memory_cap = 0;

std::size_t memory_for_new_data() {
    std::size_t avail = 0;
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::size_t kib = 0;
    while (meminfo >> key >> kib) {
        if (key == "MemAvailable:") {
            avail = kib * 1024;
            break;
        }
        // Drops the rest of the line, such as the unit, so that the next read starts at a key.
        meminfo.ignore(256, '\n');
    }
    if (avail == 0) {
        long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
        if (pages > 0 && size > 0) avail = static_cast<std::size_t>(pages) * static_cast<std::size_t>(size);
    }
    avail /= 2;
    // The cap applies after the halving: 8 GiB available with a cap of 1 GiB gives 1 GiB.
    return memory_cap != 0 ? std::min(avail, memory_cap) : avail;
}
