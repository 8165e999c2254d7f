#pragma once
#include <cstdint>

// An integer rectangle in the Win32 RECT layout: right and bottom exclusive.
struct ScreenRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};
