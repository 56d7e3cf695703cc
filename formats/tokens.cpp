// Reading a file once, splitting it into words, and converting words to numbers like the C library does.
#include "formats/tokens.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "core/progress.h"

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

static inline bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void tokenize(TokenStream& ts) {
    ts.words.clear();
    const char* p = ts.text.data();
    const char* end = p + ts.text.size();
    ts.words.reserve(ts.text.size() / 6 + 16);
    while (p < end) {
        while (p < end && is_space(static_cast<unsigned char>(*p))) ++p;
        const char* start = p;
        while (p < end && !is_space(static_cast<unsigned char>(*p))) ++p;
        if (p > start) ts.words.emplace_back(start, static_cast<std::size_t>(p - start));
    }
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
    std::string copy(s);
    return std::strtod(copy.c_str(), nullptr);
}
