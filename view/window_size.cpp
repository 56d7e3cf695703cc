// The window's size at start-up.
#include "view/window_size.h"

#include <algorithm>

#include "core/console.h"

namespace {
// Chooses the start-up window size. A valid setting from the environment wins; otherwise the size
// is derived from the screen, with a fixed square when the screen size is unknown. Parsing reads
// one side at a time through a shared pointer, so whatever follows the digits decides what comes
// next.
constexpr int kMinSide = 100;
constexpr int kMaxSide = 16384;
constexpr int kFallbackSide = 450;

// A whole number of pixels from the start of `p`, advancing it; nothing unless it is within the limits.
std::optional<int> read_side(const char*& p) {
    if (*p < '0' || *p > '9') return std::nullopt;
    long v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p++ - '0');
        // Checked after each digit, so v never exceeds 163849 and cannot overflow.
        if (v > kMaxSide) return std::nullopt;
    }
    if (v < kMinSide) return std::nullopt;
    return static_cast<int>(v);
}
}  // namespace

WindowSize screen_window_size(int screen_width, int screen_height) {
    if (screen_width <= 0 || screen_height <= 0) return {kFallbackSide, kFallbackSide};
    // Multiplies before dividing: 1920 x 1080 gives 2160 / 3 = 720. The lower bound of 1 avoids a
    // zero side.
    int side = std::max(2 * std::min(screen_width, screen_height) / 3, 1);
    return {side, side};
}

std::optional<WindowSize> parse_window_size(const char* text) {
    if (!text) return std::nullopt;
    const char* p = text;
    auto w = read_side(p);
    if (!w) return std::nullopt;
    if (*p == '\0') return WindowSize{*w, *w};
    if (*p != 'x' && *p != 'X') return std::nullopt;
    ++p;
    auto h = read_side(p);
    if (!h || *p != '\0') return std::nullopt;
    return WindowSize{*w, *h};
}

WindowSize start_window_size(const char* variable, int screen_width, int screen_height) {
    // An empty variable counts as unset and prints no message.
    if (variable && *variable) {
        if (auto size = parse_window_size(variable)) return *size;
        con.printf("Lumentrove> %s=\"%s\" is not WIDTHxHEIGHT (100 to 16384 pixels each): using two thirds of the "
                   "screen\n",
                   kWindowSizeVariable, variable);
    }
    return screen_window_size(screen_width, screen_height);
}
