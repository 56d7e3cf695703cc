// Mapping a file and counting its words, and converting words to numbers like the C library does.
#include "formats/tokens.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "core/progress.h"
#include "formats/whole_file.h"

bool read_file(const std::string& path, std::string& out) {
    // Opened without blocking, so that a FIFO with no writer cannot hold start-up, and read only when it is a
    // regular file: a device such as /dev/zero or a pipe would be read without end.
    struct Descriptor {
        int fd;
        ~Descriptor() {
            if (fd >= 0) ::close(fd);
        }
    } file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    const int fd = file.fd;
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::string data;
    data.reserve(static_cast<std::size_t>(st.st_size));
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        data.append(buf, static_cast<std::size_t>(n));
        progress_done.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_relaxed);
    }
    out = std::move(data);
    return true;
}

namespace {

// Words that start in b[from, to): a word starts at a non-blank byte after a blank or at the very start.
std::size_t count_starts(const char* b, std::size_t from, std::size_t to) {
    std::size_t n = 0;
    unsigned char prev_blank = from == 0 || is_token_space(static_cast<unsigned char>(b[from - 1]));
    for (std::size_t i = from; i < to; ++i) {
        unsigned char blank = is_token_space(static_cast<unsigned char>(b[i]));
        n += prev_blank & !blank;
        prev_blank = blank;
    }
    return n;
}

// Counts the words of the stream's bytes: a large mapping in pieces on several threads, each giving back the
// pages it has counted.
std::size_t count_words(const TokenStream& ts) {
    constexpr std::size_t kPiece = std::size_t{4} << 20;
    const char* b = ts.bytes.data();
    const std::size_t size = ts.bytes.size();
    unsigned hw = std::thread::hardware_concurrency();
    std::size_t threads = std::min<std::size_t>(hw ? hw : 1, size / (4 * kPiece) + 1);
    auto count_range = [&](std::size_t from, std::size_t to) {
        std::size_t n = 0;
        for (std::size_t at = from; at < to; at += kPiece) {
            std::size_t stop = std::min(to, at + kPiece);
            n += count_starts(b, at, stop);
            ts.release(b + at, b + stop);
            progress_done.fetch_add(stop - at, std::memory_order_relaxed);
        }
        return n;
    };
    if (threads < 2) return count_range(0, size);
    std::vector<std::size_t> counts(threads, 0);
    std::vector<std::thread> workers;
    const std::size_t per = size / threads;
    try {
        for (std::size_t t = 1; t < threads; ++t)
            workers.emplace_back([&, t] { counts[t] = count_range(t * per, t + 1 == threads ? size : (t + 1) * per); });
    } catch (const std::system_error&) {
        for (auto& w : workers) w.join();
        return count_range(0, size);  // no threads to be had: one pass alone
    }
    counts[0] = count_range(0, per);
    for (auto& w : workers) w.join();
    std::size_t n = 0;
    for (std::size_t c : counts) n += c;
    return n;
}

}  // namespace

TokenStream& TokenStream::operator=(TokenStream&& o) noexcept {
    if (this == &o) return *this;
    unmap();
    bool held = o.map_base == nullptr;
    text = std::move(o.text);
    bytes = held ? std::string_view(text.data(), o.bytes.size()) : o.bytes;
    count = o.count;
    map_base = std::exchange(o.map_base, nullptr);
    map_length = std::exchange(o.map_length, 0);
    o.bytes = {};
    o.count = 0;
    return *this;
}

void TokenStream::release(const char* from, const char* to) const { release_pages(map_base, map_length, from, to); }

void TokenStream::unmap() {
    if (map_base) ::munmap(map_base, map_length);
    map_base = nullptr;
    map_length = 0;
}

bool map_file(const std::string& path, TokenStream& ts) {
    struct Descriptor {
        int fd;
        ~Descriptor() {
            if (fd >= 0) ::close(fd);
        }
    } file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0) return false;
    struct stat st;
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    TokenStream mapped;
    if (st.st_size > 0) {
        void* m = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, file.fd, 0);
        // No address space for the file is a lack of memory, as a failed allocation of its text would be.
        if (m == MAP_FAILED && errno == ENOMEM) throw std::bad_alloc();
        if (m == MAP_FAILED) return false;
        ::madvise(m, static_cast<std::size_t>(st.st_size), MADV_SEQUENTIAL);
        mapped.map_base = m;
        mapped.map_length = static_cast<std::size_t>(st.st_size);
        mapped.bytes = std::string_view(static_cast<const char*>(m), mapped.map_length);
    }
    mapped.count = count_words(mapped);
    ts = std::move(mapped);
    return true;
}

std::size_t count_words_between(const TokenStream& ts, std::size_t from, std::size_t to) {
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    const char* b = ts.bytes.data();
    std::size_t n = 0;
    for (std::size_t at = from; at < to; at += kPiece) {
        std::size_t stop = std::min(to, at + kPiece);
        n += count_starts(b, at, stop);
        ts.release(b + at, b + stop);
    }
    return n;
}

void tokenize(TokenStream& ts) {
    ts.unmap();
    ts.bytes = ts.text;
    ts.count = count_words(ts);
}

TokenStream tokenize_text(std::string text) {
    TokenStream ts;
    ts.text = std::move(text);
    tokenize(ts);
    return ts;
}

int to_int(std::string_view s) {
    std::size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    long long v = 0;
    constexpr long long lim = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        if (v > lim) v = lim;
    }
    if (neg) v = -v;
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

double to_double(std::string_view s) {
    double v = 0;
    if (plain_decimal(s, v)) return v;
    return c_strtod(s, nullptr);
}

double c_strtod(std::string_view w, std::size_t* used) {
    // A word of ordinary length is converted from a copy on the stack; only a very long one costs an allocation.
    char small[128];
    std::string large;
    const char* z = small;
    if (w.size() < sizeof small) {
        std::memcpy(small, w.data(), w.size());
        small[w.size()] = 0;
    } else {
        large.assign(w);
        z = large.c_str();
    }
    char* end = nullptr;
    double v = std::strtod(z, &end);
    if (used) *used = static_cast<std::size_t>(end - z);
    return v;
}
