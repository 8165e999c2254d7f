#pragma once
#include <array>
#include <cstdint>

#include "software/software_canvas.h"

// The palette's colours in BT.709 limited-range YCbCr (Y 16-235, Cb and Cr
// 16-240), the chroma kept in 1/256 steps so that four samples average
// without a rounding of their own.
struct Bt709Palette {
    std::array<uint8_t, FramePalette::kSize> y{};
    std::array<int32_t, FramePalette::kSize> cb{};  // times 256
    std::array<int32_t, FramePalette::kSize> cr{};  // times 256
};
Bt709Palette bt709_palette(const FramePalette& palette);

// A frame of even width and height as 4:2:0 planes: each chroma sample the
// mean of its 2 x 2 pixels, rounded.
void frame_to_yuv420(const IndexedFrame& frame, const Bt709Palette& palette, uint8_t* y, int y_stride, uint8_t* cb,
                     int cb_stride, uint8_t* cr, int cr_stride);
