// A value that several threads read and write one word at a time: an atomic with relaxed order that reads and
// assigns like the plain value it stands for.
#pragma once

#include <atomic>

// Every load and store is a relaxed atomic operation, so the window, audio and MIDI threads may share the value
// without locks and without data races. Compound assignments are a load and a store, not one read-modify-write:
// they are meant for values that one thread at a time changes. Copying copies the current value, so the state
// structs that hold these can still be reset by assignment.
template <class T>
class Relaxed {
public:
    constexpr Relaxed(T v = T{}) noexcept : value_(v) {}
    Relaxed(const Relaxed& other) noexcept : value_(other.load()) {}
    Relaxed& operator=(const Relaxed& other) noexcept {
        store(other.load());
        return *this;
    }
    Relaxed& operator=(T v) noexcept {
        store(v);
        return *this;
    }
    operator T() const noexcept { return load(); }
    T load() const noexcept { return value_.load(std::memory_order_relaxed); }
    void store(T v) noexcept { value_.store(v, std::memory_order_relaxed); }
    T exchange(T v) noexcept { return value_.exchange(v, std::memory_order_relaxed); }

    Relaxed& operator+=(T v) noexcept { return *this = static_cast<T>(load() + v); }
    Relaxed& operator-=(T v) noexcept { return *this = static_cast<T>(load() - v); }
    Relaxed& operator*=(T v) noexcept { return *this = static_cast<T>(load() * v); }
    Relaxed& operator/=(T v) noexcept { return *this = static_cast<T>(load() / v); }
    Relaxed& operator++() noexcept { return *this += T{1}; }
    Relaxed& operator--() noexcept { return *this -= T{1}; }

private:
    std::atomic<T> value_;
};
