// The notice ring: a bounded multi-producer queue (one sequence number per cell, after Vyukov), so the audio
// threads, the MIDI thread and the window thread may post at once and the window thread takes them in order.
#include "core/notices.h"

#include <array>
#include <atomic>
#include <cstdio>

namespace {

// Posting and taking meet on a fixed array of cells whose sequence numbers say whose turn each
// cell is. A producer claims a position by advancing enqueue, fills the cell and then publishes
// it; take_notice claims through dequeue, copies the notice out and frees the cell for the next
// lap. Text is formatted only in notice_text, on the taking side, so posting does no string work.
constexpr std::size_t kCells = 4096;  // a power of two
// Positions keep counting up and are masked to a cell, so position 4097 uses cell 1; the mask
// equals a modulo only for a power of two.
static_assert((kCells & (kCells - 1)) == 0);

struct Cell {
    std::atomic<std::size_t> seq;  // == position: free for the producer of that position; == position + 1: full
    Notice notice;
};

struct Ring {
    std::array<Cell, kCells> cells;
    std::atomic<std::size_t> enqueue{0};
    std::atomic<std::size_t> dequeue{0};
    std::atomic<std::size_t> dropped{0};
    Ring() {
        for (std::size_t i = 0; i < kCells; ++i) cells[i].seq.store(i, std::memory_order_relaxed);
    }
};

Ring gRing;

// Calls snprintf with the notice's arguments in their own types.
template <class... A>
int print_into(char* buf, std::size_t size, const Notice& n, A... args) {
    constexpr std::size_t k = sizeof...(A);
    // Each level adds one argument in its run-time type until count is reached: an int and a real
    // go through k = 0, 1 and 2, then print.
    if (k >= n.count) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
        return std::snprintf(buf, size, n.format, args...);
#pragma GCC diagnostic pop
    }
    if constexpr (k < 3) {
        switch (n.kind[k]) {
            case Notice::kInt: return print_into(buf, size, n, args..., static_cast<int>(n.ints[k]));
            case Notice::kLong: return print_into(buf, size, n, args..., static_cast<long>(n.ints[k]));
            case Notice::kReal: return print_into(buf, size, n, args..., n.reals[k]);
        }
    }
    return 0;
}

}  // namespace

bool post_notice_record(const Notice& n) {
    std::size_t pos = gRing.enqueue.load(std::memory_order_relaxed);
    for (;;) {
        Cell& c = gRing.cells[pos & (kCells - 1)];
        const std::size_t seq = c.seq.load(std::memory_order_acquire);
        // At position 4096 an unread cell 0 still holds 1, so the difference is -4095: full.
        // Taking the difference as signed keeps this right when the counters wrap.
        const auto diff = static_cast<std::ptrdiff_t>(seq - pos);
        if (diff == 0) {
            // On failure pos receives the current counter, and the loop tries again from there.
            if (gRing.enqueue.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                c.notice = n;
                // The release store pairs with the acquire load in take_notice, so a reader that
                // sees pos + 1 also sees the whole notice.
                c.seq.store(pos + 1, std::memory_order_release);
                return true;
            }
        } else if (diff < 0) {
            gRing.dropped.fetch_add(1, std::memory_order_relaxed);
            return false;
        } else {
            pos = gRing.enqueue.load(std::memory_order_relaxed);
        }
    }
}

bool take_notice(Notice& out) {
    std::size_t pos = gRing.dequeue.load(std::memory_order_relaxed);
    for (;;) {
        Cell& c = gRing.cells[pos & (kCells - 1)];
        const std::size_t seq = c.seq.load(std::memory_order_acquire);
        const auto diff = static_cast<std::ptrdiff_t>(seq - (pos + 1));
        if (diff == 0) {
            if (gRing.dequeue.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                out = c.notice;
                // Position 0 is freed as 4096, the number its next producer looks for. Storing it
                // before the copy would let that producer overwrite the notice.
                c.seq.store(pos + kCells, std::memory_order_release);
                return true;
            }
        } else if (diff < 0) {
            // Also returned while a producer has claimed this position but not yet published it;
            // later full cells wait, which keeps the order.
            return false;
        } else {
            pos = gRing.dequeue.load(std::memory_order_relaxed);
        }
    }
}

std::string notice_text(const Notice& n) {
    if (!n.format) return {};
    char buf[256];
    const int len = print_into(buf, sizeof buf, n);
    if (len <= 0) return {};
    // Up to 255 characters fit beside the terminator; a longer text is formatted again at its
    // exact size.
    if (static_cast<std::size_t>(len) < sizeof buf) return std::string(buf, static_cast<std::size_t>(len));
    std::string s(static_cast<std::size_t>(len) + 1, '\0');
    print_into(s.data(), s.size(), n);
    s.resize(static_cast<std::size_t>(len));
    return s;
}

std::size_t dropped_notices() { return gRing.dropped.load(std::memory_order_relaxed); }
