// The render's per-share sums in one anonymous mapping.
#include "synth/share_sums.h"

#include <sys/mman.h>

#include <new>
#include <utility>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t round_up(std::size_t v, std::size_t to) { return (v + to - 1) / to * to; }

}  // namespace

ShareSums::ShareSums(int shares, std::int64_t samples) : shares_(shares) {
    if (shares < 1 || samples < 1) {
        shares_ = 0;
        return;
    }
    share_bytes_ = static_cast<std::size_t>(samples) * sizeof(double);
    stride_ = round_up(share_bytes_, kHugePage);
    map_bytes_ = stride_ * static_cast<std::size_t>(shares) + kHugePage;  // room to start on a huge page
    void* m = ::mmap(nullptr, map_bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::bad_alloc();
    map_ = static_cast<unsigned char*>(m);
    auto at = reinterpret_cast<std::uintptr_t>(map_);
    first_ = map_ + (round_up(at, kHugePage) - at);
    // Fewer, larger page faults; where the system keeps huge pages for those who ask, this asks.
    ::madvise(first_, stride_ * static_cast<std::size_t>(shares), MADV_HUGEPAGE);
}

ShareSums::~ShareSums() { unmap(); }

ShareSums::ShareSums(ShareSums&& other) noexcept { *this = std::move(other); }

ShareSums& ShareSums::operator=(ShareSums&& other) noexcept {
    if (this != &other) {
        unmap();
        map_ = std::exchange(other.map_, nullptr);
        map_bytes_ = std::exchange(other.map_bytes_, 0);
        first_ = std::exchange(other.first_, nullptr);
        stride_ = std::exchange(other.stride_, 0);
        share_bytes_ = std::exchange(other.share_bytes_, 0);
        shares_ = std::exchange(other.shares_, 0);
    }
    return *this;
}

double* ShareSums::share(int t) const {
    return reinterpret_cast<double*>(first_ + stride_ * static_cast<std::size_t>(t));
}

void ShareSums::release(int t) {
    if (t >= 0 && t < shares_) ::madvise(first_ + stride_ * static_cast<std::size_t>(t), stride_, MADV_DONTNEED);
}

void ShareSums::unmap() {
    if (map_) ::munmap(map_, map_bytes_);
    map_ = first_ = nullptr;
    shares_ = 0;
}
