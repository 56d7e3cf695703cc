// Reading a whole file: mapped with its pages given back as passed, or into memory in parts side by side.
#include "formats/whole_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Gets a file's bytes into memory in one of two ways. The copying way splits the file into ranges,
// reads them on up to four threads including the caller's, and adds up the counts in file order
// until the first short one. The mapping way ties the mapping's lifetime to an object, whose
// passed pages can be dropped while it stays mapped.
constexpr unsigned kMostThreads = 4;

// Reads bytes [from, to) of the file into `into` (the file's own offsets); returns how many arrived from `from` on.
std::size_t read_range(int fd, unsigned char* into, std::size_t from, std::size_t to) {
    std::size_t got = from;
    while (got < to) {
        // pread takes its own offset and leaves the descriptor's position alone, so several
        // threads can share fd.
        ssize_t n = ::pread(fd, into + got, to - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // a file that shrank while read is read as far as it goes
        got += static_cast<std::size_t>(n);
    }
    return got - from;
}

}  // namespace

std::size_t read_whole_file(int fd, unsigned char* into, std::size_t size) {
    constexpr std::size_t kPartBytes = 16u << 20;
    // hardware_concurrency may return 0 when the count is unknown.
    const std::size_t cpus = std::max(1u, std::thread::hardware_concurrency());
    // A 40 MiB file gives 40 / 16 = 2 parts of 20 MiB; below 32 MiB the calling thread reads
    // alone.
    const unsigned parts =
        static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>({size / kPartBytes, kMostThreads, cpus})));
    std::vector<std::size_t> got(parts, 0);
    auto part = [&](unsigned k) {
        const std::size_t from = size * k / parts, to = size * (k + 1) / parts;
        got[k] = read_range(fd, into, from, to);
    };
    std::vector<std::thread> workers;
    std::vector<bool> started(parts, false);
    for (unsigned k = 1; k < parts; ++k) {
        try {
            workers.emplace_back(part, k);
            started[k] = true;
        } catch (const std::system_error&) {
            break;
        }
    }
    part(0);
    for (auto& w : workers) w.join();
    std::size_t whole = 0;
    for (unsigned k = 0; k < parts; ++k) {
        // A part whose thread could not be started is read here instead.
        if (!started[k] && k > 0) part(k);
        const std::size_t want = size * (k + 1) / parts - size * k / parts;
        whole += got[k];
        // Bytes of later parts would lie beyond a gap, so they are not counted.
        if (got[k] < want) break;
    }
    return whole;
}


void release_pages(void* base, std::size_t length, const void* from, const void* to) {
    if (!base) return;
    const auto page = static_cast<std::ptrdiff_t>(::sysconf(_SC_PAGESIZE));
    auto* b = static_cast<char*>(base);
    const auto len = static_cast<std::ptrdiff_t>(length);
    std::ptrdiff_t lo = std::clamp<std::ptrdiff_t>(static_cast<const char*>(from) - b, 0, len);
    std::ptrdiff_t hi = std::clamp<std::ptrdiff_t>(static_cast<const char*>(to) - b, 0, len);
    // Rounds inwards to whole pages: with 4096-byte pages, offsets 100 to 9000 become 4096 to
    // 8192.
    lo = (lo + page - 1) / page * page;
    hi -= hi % page;
    if (hi > lo) ::madvise(b + lo, static_cast<std::size_t>(hi - lo), MADV_DONTNEED);
}

MappedFile::~MappedFile() {
    if (base_) ::munmap(base_, length_);
}

bool MappedFile::map(int fd, std::size_t size) {
    void* m = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (m == MAP_FAILED && errno == ENOMEM) throw std::bad_alloc();
    if (m == MAP_FAILED) return false;
    ::madvise(m, size, MADV_SEQUENTIAL);
    // Set only on success, so after a failed first call the destructor has nothing to unmap.
    base_ = m;
    length_ = size;
    return true;
}
