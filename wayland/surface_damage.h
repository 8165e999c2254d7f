#pragma once
#include <cstdint>
#include <vector>

#include "software/changed_tiles.h"

// The damage a frame's commit names: the parts of the surface where the
// new frame differs from the frame the compositor shows, in buffer pixels.
struct DamageRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const DamageRect&) const = default;
};

// More rectangles than this are sent as the whole surface: each is a
// request of its own, and past some hundreds the whole costs less.
constexpr std::size_t kMostDamageRects = 256;

// What frame_damage keeps between calls: the union of the marks, the
// rectangles open to growing down.
struct DamageScratch {
    TileMarks marks;
    std::vector<std::size_t> above, here;
};

// The damage of a frame of width x height that painted the tiles
// `painted_now`, over the frame shown before it, which painted `painted_shown`
// (outside both, both frames are black): each run of tiles marked in either,
// clipped to the frame, a run under one of the same columns in the row of
// tiles above joined to it (a spot's tiles are one rectangle, not a request
// a row: each rectangle costs the compositor as well). With `whole` (nothing
// shown yet, a new size, a buffer the compositor never had), or past
// kMostDamageRects, one rectangle of the whole frame.
void frame_damage(const TileMarks& painted_now, const TileMarks& painted_shown, bool whole, int32_t width,
                  int32_t height, DamageScratch& scratch, std::vector<DamageRect>& out);
