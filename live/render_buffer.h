// Hand-over of the render buffer between a render (window thread) and the float-buffer player (audio thread).
#pragma once

#include <cstdint>
#include <vector>

// `fBuffer`: the current render buffer, or null when there is none.
float* fBuffer();
// `fbuffersize`: its length in samples.
std::int64_t fbuffersize();

// Called before a render replaces the buffer: frees it when the player is stopped, otherwise keeps its storage
// alive in gRender.retired (the player may still be reading it) and leaves the pointer in place.
void retire_render_buffer();
// Retires the buffer and leaves none: the player then finds no buffer.
void detach_render_buffer();
// Makes `samples` the render buffer, of which the first `size` samples count.
void install_render_buffer(std::vector<float>&& samples, std::int64_t size);

// Whether `count` floats could be held at once: within the machine's physical memory and the vector limit.
// Renders refuse sizes beyond it before allocating anything.
bool can_hold_floats(double count);
