// The trap for what an audio callback must never do: every allocation through operator new and every pthread
// mutex lock made while a callback runs is counted in realtime_faults, which the pull-backend fixture checks
// after each test (so does the console, for a print). The sanitizer builds keep their runtimes' own allocator
// and lock functions, so the trap is set in the plain builds.
#include <dlfcn.h>
#include <pthread.h>

#include <cstdlib>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "sound/output_unit.h"
#include "core/realtime.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LUMENTROVE_SANITIZER_RUNTIME 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LUMENTROVE_SANITIZER_RUNTIME 1
#endif

#ifndef LUMENTROVE_SANITIZER_RUNTIME
#if defined(__GNUC__) && !defined(__clang__)
// The replacements below pair malloc with free themselves.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// The trap allocates with the C allocator underneath, as the default operator new does.
void* operator new(std::size_t n) {
    note_realtime_fault();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    note_realtime_fault();
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

extern "C" int pthread_mutex_lock(pthread_mutex_t* m) {
    using Lock = int (*)(pthread_mutex_t*);
    static const Lock real = reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    note_realtime_fault();
    return real(m);
}
#endif

namespace {

void allocating_callback(void*, float* out, std::uint32_t frames) {
    std::vector<float> scratch(frames, 0.25f);
    for (std::uint32_t k = 0; k < frames; ++k) out[k] = scratch[k];
}

// The trap itself works: a callback that allocates is caught, the same allocation outside one is not.
TEST(RealtimeTrap, CatchesAnAllocationInsideACallbackOnly) {
#ifdef LUMENTROVE_SANITIZER_RUNTIME
    GTEST_SKIP() << "the sanitizer runtimes own the allocator and the locks";
#endif
    set_unit_backend(UnitBackend::pull);
    OutputUnit* unit = nullptr;
    ASSERT_TRUE(new_output_unit(unit, "trap"));
    ASSERT_TRUE(set_render_callback(*unit, allocating_callback, nullptr));
    ASSERT_TRUE(set_mono_float_format(*unit, 44100));
    ASSERT_TRUE(initialize_unit(*unit));
    ASSERT_TRUE(start_unit(*unit));
    const int before = realtime_faults.load();
    std::vector<float> out(64);
    EXPECT_EQ(realtime_faults.load(), before);
    ASSERT_TRUE(pull_unit(*unit, out));
    EXPECT_GT(realtime_faults.load(), before);
    EXPECT_EQ(out[0], 0.25f);
    dispose_unit(unit);
    set_unit_backend(UnitBackend::system);
    realtime_faults = 0;
}

}  // namespace
