#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "software/changed_tiles.h"
#include "wayland/buffer_slots.h"
#include "wayland/surface_damage.h"

// The frames of a surface drawn into its buffers in turn. Each buffer keeps
// the record of the frame it holds (ChangedTiles), so that drawing a frame
// into it clears exactly what its own last frame painted, however many
// frames the other buffers showed since: the buffer then holds the new
// frame whole. A commit damages where the new frame or the frame the
// compositor shows painted (outside both, both are black); the first
// frame and a buffer the compositor never had are damaged whole.
class BufferedFrames {
public:
    // Frames of that size; the buffers' contents are unknown.
    explicit BufferedFrames(int32_t width, int32_t height) : width_(width), height_(height) {}

    const BufferSlots& slots() const { return slots_; }
    // A new buffer's slot (its pixels unknown: the first frame there clears
    // them all), or -1 when there are as many as there may be.
    int add_buffer();
    // A frame begins in the buffer of slot, free: the record it draws with
    // (PixelCanvas::track(&painted(), &painted_before())).
    ChangedTiles& begin(int slot);
    // The frame drawn in slot is committed: its damage; the compositor
    // holds the buffer until it releases it.
    void commit(int slot, std::vector<DamageRect>& damage);
    void release(int slot) { slots_.released(slot); }

private:
    int32_t width_;
    int32_t height_;
    BufferSlots slots_;
    std::array<ChangedTiles, BufferSlots::kMostBuffers> changes_{};
    TileMarks shown_;  // what the frame last committed painted
    DamageScratch scratch_;
    bool any_shown_ = false;
};
