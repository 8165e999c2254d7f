#include "tools/sim_cli/yuv420.h"

#include <cmath>

Bt709Palette bt709_palette(const FramePalette& palette) {
    Bt709Palette out;
    for (int i = 0; i < FramePalette::kSize; ++i) {
        const double r = colour_red(palette.colours[i]) / 255.0;
        const double g = colour_green(palette.colours[i]) / 255.0;
        const double b = colour_blue(palette.colours[i]) / 255.0;
        const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        out.y[i] = static_cast<uint8_t>(std::floor(16.0 + 219.0 * luma + 0.5));
        out.cb[i] = static_cast<int32_t>(std::floor((128.0 + 224.0 * (b - luma) / 1.8556) * 256.0 + 0.5));
        out.cr[i] = static_cast<int32_t>(std::floor((128.0 + 224.0 * (r - luma) / 1.5748) * 256.0 + 0.5));
    }
    return out;
}

namespace {

uint8_t chroma_mean(int32_t sum_of_four) {
    const int32_t value = (sum_of_four + 512) >> 10;  // / (4 * 256), rounded
    return static_cast<uint8_t>(value < 16 ? 16 : value > 240 ? 240 : value);
}

}  // namespace

void frame_to_yuv420(const IndexedFrame& frame, const Bt709Palette& palette, uint8_t* y, int y_stride, uint8_t* cb,
                     int cb_stride, uint8_t* cr, int cr_stride) {
    const std::size_t width = static_cast<std::size_t>(frame.width);
    for (int32_t row = 0; row < frame.height; row += 2) {
        const uint8_t* top = frame.pixels.data() + static_cast<std::size_t>(row) * width;
        const uint8_t* bottom = top + width;
        uint8_t* y_top = y + static_cast<std::ptrdiff_t>(row) * y_stride;
        uint8_t* y_bottom = y_top + y_stride;
        uint8_t* cb_row = cb + static_cast<std::ptrdiff_t>(row / 2) * cb_stride;
        uint8_t* cr_row = cr + static_cast<std::ptrdiff_t>(row / 2) * cr_stride;
        for (std::size_t x = 0; x < width; x += 2) {
            const uint8_t a = top[x], b = top[x + 1], c = bottom[x], d = bottom[x + 1];
            y_top[x] = palette.y[a];
            y_top[x + 1] = palette.y[b];
            y_bottom[x] = palette.y[c];
            y_bottom[x + 1] = palette.y[d];
            cb_row[x / 2] = chroma_mean(palette.cb[a] + palette.cb[b] + palette.cb[c] + palette.cb[d]);
            cr_row[x / 2] = chroma_mean(palette.cr[a] + palette.cr[b] + palette.cr[c] + palette.cr[d]);
        }
    }
}
