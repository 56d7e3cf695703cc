// Notices of the threads that must never block (the audio callbacks and the MIDI handler): each is posted as its
// format (a string literal, the notice's code) and up to three numbers on a lock-free ring, and the window
// thread prints them through the console in the order they were posted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

// One posted notice. Integer arguments keep their printf width (int or long), everything else is a double.
struct Notice {
    enum Kind : std::uint8_t { kInt, kLong, kReal };
    const char* format = nullptr;  // a string literal with printf conversions for the arguments
    std::uint8_t count = 0;        // arguments in use
    Kind kind[3] = {};
    long long ints[3] = {};
    double reals[3] = {};
};

// Posts a notice; never allocates, locks or waits. A full ring drops it (the window thread is then blocked for
// longer than the ring lasts) and counts the loss. Safe from any thread.
bool post_notice_record(const Notice& n);
template <class... A>
void post_notice(const char* format, A... args) {
    static_assert(sizeof...(A) <= 3, "a notice carries at most three numbers");
    Notice n;
    n.format = format;
    auto put = [&n](auto v) {
        using T = decltype(v);
        static_assert(std::is_arithmetic_v<T>, "notices carry numbers only");
        const std::uint8_t k = n.count++;
        if constexpr (std::is_integral_v<T>) {
            n.kind[k] = sizeof(T) <= sizeof(int) ? Notice::kInt : Notice::kLong;
            n.ints[k] = static_cast<long long>(v);
        } else {
            n.kind[k] = Notice::kReal;
            n.reals[k] = static_cast<double>(v);
        }
    };
    (put(args), ...);
    (void)put;
    post_notice_record(n);
}

// The text of a notice, as printf would have printed it.
std::string notice_text(const Notice& n);
// Takes the oldest waiting notice; false when none waits.
bool take_notice(Notice& out);
// Notices lost to a full ring since the start.
std::size_t dropped_notices();
