// Reading a file once, splitting it into words, and converting words to numbers like the C library does.
#include "formats/tokens.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

bool read_file(const std::string& path, std::string& out) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!f) return false;
    std::string data;
    char buf[1 << 16];
    for (;;) {
        std::size_t n = std::fread(buf, 1, sizeof buf, f.get());
        data.append(buf, n);
        if (n < sizeof buf) break;
    }
    if (std::ferror(f.get())) return false;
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
    // Fast path: plain decimal forms that from_chars reads exactly as strtod would.
    if (!s.empty() && s[0] != '+') {
        double v = 0;
        auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        if (r.ec == std::errc() && r.ptr == s.data() + s.size()) {
            // "0x..." parses as 0 with from_chars but as hex with strtod; inf/nan forms agree.
            return v;
        }
    }
    std::string copy(s);
    return std::strtod(copy.c_str(), nullptr);
}
