#pragma once
#include <cstdint>

// An integer rectangle: left, top, right, bottom, right and bottom exclusive.
struct ScreenRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// A coordinate or length rounded up to the next multiple of 4, in 32-bit
// unsigned arithmetic, so a huge value wraps instead of overflowing.
inline uint32_t rounded_up_to_4(int32_t value) { return (static_cast<uint32_t>(value) + 3u) & ~3u; }

// The rectangle with right and bottom rounded up to the next multiple of 4
// (left and top unchanged): the area a preview draws in.
inline ScreenRect rounded_up_to_4(const ScreenRect& area) {
    return ScreenRect{area.left, area.top, static_cast<int32_t>(rounded_up_to_4(area.right)),
                      static_cast<int32_t>(rounded_up_to_4(area.bottom))};
}
