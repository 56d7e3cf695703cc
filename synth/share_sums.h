// The render's per-share sums: one anonymous mapping, each share's part starting on a huge-page boundary. Fresh
// pages read as zero, and each share's pages are first touched and given back by the worker that uses them, so
// page faults and page freeing run side by side instead of one after another on the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>

class ShareSums {
public:
    ShareSums() = default;
    // Room for `shares` parts of `samples` doubles each, all zero; throws std::bad_alloc when it cannot be mapped.
    ShareSums(int shares, std::int64_t samples);
    ~ShareSums();
    ShareSums(ShareSums&& other) noexcept;
    ShareSums& operator=(ShareSums&& other) noexcept;
    ShareSums(const ShareSums&) = delete;
    ShareSums& operator=(const ShareSums&) = delete;

    int shares() const { return shares_; }
    double* share(int t) const;
    // Gives share t's pages back to the system; they read as zero if touched again.
    void release(int t);

private:
    void unmap();
    unsigned char* map_ = nullptr;  // the mapping as the system gave it
    std::size_t map_bytes_ = 0;
    unsigned char* first_ = nullptr;  // share 0, on a huge-page boundary
    std::size_t stride_ = 0;          // bytes from one share to the next, a whole number of huge pages
    std::size_t share_bytes_ = 0;
    int shares_ = 0;
};
