// The render buffer's hand-over: storage the player may still read is retired, never freed under it.
#include "live/render_buffer.h"

#include <unistd.h>

#include "live/live_state.h"

float* fBuffer() { return gRender.data.load(std::memory_order_relaxed); }

std::int64_t fbuffersize() { return gRender.size.load(std::memory_order_relaxed); }

void retire_render_buffer() {
    // A player in state 0 may still be running its last callback; only one that has also stopped its unit
    // reads nothing any more.
    // The acquire pairs with the callback's release when it lets go of the buffer, so its last reads come before
    // the free.
    bool player_idle = fplayer.running.load(std::memory_order_acquire) == 0 &&
                       fplayer.state.load(std::memory_order_acquire) == 0;
    if (player_idle) {
        gRender.data.store(nullptr, std::memory_order_relaxed);
        gRender.size.store(0, std::memory_order_relaxed);
        std::vector<float>().swap(gRender.samples);
        gRender.retired.clear();
    } else if (!gRender.samples.empty()) {
        gRender.retired.push_back(std::move(gRender.samples));
        gRender.samples = {};
    }
}

void detach_render_buffer() {
    retire_render_buffer();
    gRender.data.store(nullptr, std::memory_order_relaxed);
    gRender.size.store(0, std::memory_order_relaxed);
}

void install_render_buffer(std::vector<float>&& samples, std::int64_t size) {
    gRender.samples = std::move(samples);
    float* data = gRender.samples.empty() ? nullptr : gRender.samples.data();
    // A running player reads the buffer and length it was handed at play or resume (fplayer.buffer and
    // buffer_size), whose storage stays alive in gRender.retired; these two describe what the next play gets.
    gRender.size.store(0, std::memory_order_relaxed);
    gRender.data.store(data, std::memory_order_relaxed);
    gRender.size.store(size, std::memory_order_relaxed);
}

bool can_hold_floats(double count) {
    long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
    double memory = pages > 0 && page > 0 ? static_cast<double>(pages) * static_cast<double>(page) : 0x1p40;
    double max_vector = static_cast<double>(std::vector<float>().max_size());
    return count >= 0 && count * sizeof(float) <= memory && count <= max_vector;
}
