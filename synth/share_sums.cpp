// The render's per-share sums in one anonymous mapping.
#include "synth/share_sums.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Keeps the sums of a render in one mapping, its parts stride_ bytes apart, with a flag per
// stretch telling whether it has been zeroed. begin comes first in each render: it reuses or
// replaces the mapping and clears the flags, which marks old contents stale without touching them.
// share then hands out pointers into both, and prepare zeroes stretches as writers reach them.
// Those pointers do not outlive a remapping or unmap.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t round_up(std::size_t v, std::size_t to) { return (v + to - 1) / to * to; }

}  // namespace

std::int64_t FreshSums::prepare(std::int64_t from, std::int64_t to) const {
    from = std::max<std::int64_t>(from, 0);
    to = std::min(to, limit);
    if (from >= to) return to;
    const std::int64_t last = (to - 1) / kChunk;
    // Samples 3000 to 5000 touch stretches 1 and 2, so the return value is 6144, or limit if that
    // is smaller. The flags are plain bytes: two threads must not prepare the same share at once.
    for (std::int64_t c = from / kChunk; c <= last; ++c) {
        if (zeroed[c]) continue;
        const std::int64_t at = c * kChunk;
        std::memset(acc + at, 0, static_cast<std::size_t>(std::min(kChunk, limit - at)) * sizeof(double));
        zeroed[c] = 1;
    }
    return std::min((last + 1) * kChunk, limit);
}

ShareSums::~ShareSums() { unmap(); }

void ShareSums::begin(int shares, std::int64_t samples) {
    if (shares < 1 || samples < 1) {
        shares_ = 0;
        samples_ = 0;
        zeroed_.clear();
        return;
    }
    const std::size_t stride = round_up(static_cast<std::size_t>(samples) * sizeof(double), kHugePage);
    // A smaller render keeps the old, wider stride.
    if (!map_ || stride > stride_ || shares > capacity_) {
        unmap();
        map_bytes_ = stride * static_cast<std::size_t>(shares) + kHugePage;  // room to start on a huge page
        void* m = ::mmap(nullptr, map_bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) {
            map_bytes_ = 0;
            throw std::bad_alloc();
        }
        map_ = static_cast<unsigned char*>(m);
        auto at = reinterpret_cast<std::uintptr_t>(map_);
        // Rounding up skips less than one huge page, which the extra one in map_bytes_ covers.
        first_ = map_ + (round_up(at, kHugePage) - at);
        stride_ = stride;
        capacity_ = shares;
        // Fewer, larger page faults; where the system keeps huge pages for those who ask, this asks.
        ::madvise(first_, stride_ * static_cast<std::size_t>(capacity_), MADV_HUGEPAGE);
    }
    shares_ = shares;
    samples_ = samples;
    const auto chunks = static_cast<std::size_t>((samples + FreshSums::kChunk - 1) / FreshSums::kChunk);
    zeroed_.resize(static_cast<std::size_t>(shares));
    // assign resets the flags of a reused mapping too; resize alone would keep the last render's.
    for (auto& z : zeroed_) z.assign(chunks, 0);
}

FreshSums ShareSums::share(int t) {
    FreshSums s;
    if (t < 0 || t >= shares_) return s;  // no sums: a render of no samples
    s.acc = reinterpret_cast<double*>(first_ + stride_ * static_cast<std::size_t>(t));
    s.zeroed = zeroed_[static_cast<std::size_t>(t)].data();
    s.limit = samples_;
    return s;
}

bool ShareSums::worth_keeping() const {
    long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
    const double memory = pages > 0 && page > 0 ? static_cast<double>(pages) * static_cast<double>(page) : 0;
    const double bytes = static_cast<double>(map_bytes_);
    // If the memory size is unknown, memory is 0 and no live mapping qualifies.
    return bytes <= 512.0 * (1 << 20) && bytes <= memory / 16;
}

void ShareSums::release(int t) {
    // The flags stay set, so written still answers for this render.
    if (t >= 0 && t < shares_) ::madvise(first_ + stride_ * static_cast<std::size_t>(t), stride_, MADV_DONTNEED);
}

void ShareSums::unmap() {
    // Unmapping needs the original address, not the aligned first_.
    if (map_) ::munmap(map_, map_bytes_);
    map_ = first_ = nullptr;
    map_bytes_ = stride_ = 0;
    capacity_ = shares_ = 0;
}
