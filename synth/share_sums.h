// The render's per-share sums: one anonymous mapping, each share's part starting on a huge-page boundary, kept
// from one render to the next when it is small enough. A part is zeroed a stretch at a time by the worker that
// first writes there in a render, so a render pays neither the system's page faults and zeroing of fresh pages
// nor the giving back of them, and stretches no partial reaches are never touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One share's sums as its writers see them: acc[0 .. limit), zeroed kChunk samples at a time on first use in a
// render. `zeroed` holds one flag per stretch.
struct FreshSums {
    static constexpr std::int64_t kChunk = 2048;
    double* acc = nullptr;
    std::uint8_t* zeroed = nullptr;
    std::int64_t limit = 0;
    // Makes every stretch that samples [from, to) touch zero, unless it is already zero in this render, and
    // returns where the last such stretch ends.
    std::int64_t prepare(std::int64_t from, std::int64_t to) const;
};

class ShareSums {
public:
    ShareSums() = default;
    ~ShareSums();
    ShareSums(const ShareSums&) = delete;
    ShareSums& operator=(const ShareSums&) = delete;

    // Room for `shares` parts of `samples` sums each, every stretch unwritten; reuses the mapping when it is large
    // enough. Throws std::bad_alloc when it cannot be mapped.
    void begin(int shares, std::int64_t samples);
    int shares() const { return shares_; }
    // Share t's sums; none (no room at all) for a share the sums do not have, as in a render of no samples.
    FreshSums share(int t);
    // Whether stretch c (of FreshSums::kChunk samples) of share t was written in this render; an unwritten one
    // reads as zero.
    bool written(int t, std::int64_t c) const { return zeroed_[static_cast<std::size_t>(t)][static_cast<std::size_t>(c)] != 0; }
    // Whether the mapping is small enough to keep for the next render: at most 512 MB and a sixteenth of the
    // machine's memory.
    bool worth_keeping() const;
    // Gives share t's pages back to the system; they read as zero if touched again.
    void release(int t);
    // Gives the whole mapping back.
    void unmap();

private:
    unsigned char* map_ = nullptr;  // the mapping as the system gave it
    std::size_t map_bytes_ = 0;
    unsigned char* first_ = nullptr;  // share 0, on a huge-page boundary
    std::size_t stride_ = 0;          // bytes from one share to the next, a whole number of huge pages
    int capacity_ = 0;                // shares the mapping has room for
    int shares_ = 0;
    std::int64_t samples_ = 0;
    std::vector<std::vector<std::uint8_t>> zeroed_;  // per share, per stretch: written in this render
};
