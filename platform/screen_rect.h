#pragma once
#include <cstdint>

// An integer rectangle in the Win32 RECT layout: right and bottom exclusive.
struct ScreenRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// The rectangle with right and bottom rounded up to the next multiple of 4
// (left and top unchanged): the area a preview draws in. Computed in 32-bit
// unsigned arithmetic, so a huge edge wraps instead of overflowing.
inline ScreenRect rounded_up_to_4(const ScreenRect& area) {
    auto round = [](int32_t edge) {
        return static_cast<int32_t>((static_cast<uint32_t>(edge) + 3u) & ~3u);
    };
    return ScreenRect{area.left, area.top, round(area.right), round(area.bottom)};
}
