#include "platform/software/software_canvas.h"

#include <algorithm>
#include <cmath>

PenHandle SoftwarePens::create_pen(int32_t width, Colour colour) {
    pens_.push_back(Pen{width, colour, true});
    return static_cast<PenHandle>(pens_.size());
}

void SoftwarePens::delete_pen(PenHandle pen) {
    if (pen >= 1 && pen <= pens_.size()) pens_[pen - 1].live = false;
}

const SoftwarePens::Pen* SoftwarePens::find(PenHandle pen) const {
    if (pen < 1 || pen > pens_.size() || !pens_[pen - 1].live) return nullptr;
    return &pens_[pen - 1];
}

void DotRecorder::clear(std::size_t expected_dots) {
    dots_.clear();
    dots_.reserve(expected_dots);
}

void DotRecorder::select_pen(PenHandle pen) {
    if (pen != 0) current_pen_ = pen;
}

void DotRecorder::move_to(int32_t x, int32_t y) {
    cursor_x_ = x;
    cursor_y_ = y;
}

void DotRecorder::line_to(int32_t x, int32_t y) {
    // Every line the field draws is one pixel long; it shows as a dot at its start.
    dots_.push_back(Dot{cursor_x_, cursor_y_, current_pen_});
    cursor_x_ = x;
    cursor_y_ = y;
}

namespace {

// Hands every row run of the dot's disc to fill(row, first, last, colour),
// clipped to width x height.
template <class FillRun>
void for_each_run(const DotRecorder::Dot& dot, const SoftwarePens& pens, int32_t width, int32_t height,
                  FillRun fill) {
    const SoftwarePens::Pen* pen = pens.find(dot.pen);
    // A context's own pen is black and one pixel wide: on black it shows nothing.
    if (pen == nullptr) return;
    const double diameter = std::max<int32_t>(pen->width, 1);
    const double radius = diameter * 0.5;
    // An odd diameter centres the disc on the pixel's centre, an even one on its corner,
    // so that the disc is exactly `diameter` pixels across.
    const double offset = (pen->width > 1 && pen->width % 2 == 0) ? 0.0 : 0.5;
    const double cx = static_cast<double>(dot.x) + offset;
    const double cy = static_cast<double>(dot.y) + offset;
    const double top = std::max(0.0, std::floor(cy - radius));
    const double bottom = std::min(static_cast<double>(height) - 1, std::ceil(cy + radius));
    for (double row = top; row <= bottom; ++row) {
        const double dy = row + 0.5 - cy;
        const double half = radius * radius - dy * dy;
        if (half < 0) continue;
        const double reach = std::sqrt(half);
        const double first = std::max(0.0, std::ceil(cx - reach - 0.5));
        const double last = std::min(static_cast<double>(width) - 1, std::floor(cx + reach - 0.5));
        if (first > last) continue;
        fill(static_cast<std::size_t>(row), static_cast<std::size_t>(first), static_cast<std::size_t>(last),
             pen->colour);
    }
}

void paint_dot(const DotRecorder::Dot& dot, const SoftwarePens& pens, uint32_t* pixels, int32_t width,
               int32_t height, std::size_t stride) {
    for_each_run(dot, pens, width, height, [&](std::size_t row, std::size_t first, std::size_t last, Colour colour) {
        uint32_t* p = pixels + row * stride + first;
        std::fill(p, p + (last - first + 1), xrgb_pixel(colour));
    });
}

}  // namespace

void paint_dots(const std::vector<DotRecorder::Dot>& dots, const SoftwarePens& pens, uint32_t* pixels,
                int32_t width, int32_t height, std::size_t stride) {
    for (const DotRecorder::Dot& dot : dots) paint_dot(dot, pens, pixels, width, height, stride);
}

void PixelCanvas::set_target(uint32_t* pixels, int32_t width, int32_t height, std::size_t stride) {
    pixels_ = pixels;
    width_ = width;
    height_ = height;
    stride_ = stride;
}

void PixelCanvas::select_pen(PenHandle pen) {
    if (pen != 0) current_pen_ = pen;
}

void PixelCanvas::move_to(int32_t x, int32_t y) {
    cursor_x_ = x;
    cursor_y_ = y;
}

void PixelCanvas::line_to(int32_t x, int32_t y) {
    if (pixels_ != nullptr)
        paint_dot(DotRecorder::Dot{cursor_x_, cursor_y_, current_pen_}, pens_, pixels_, width_, height_, stride_);
    cursor_x_ = x;
    cursor_y_ = y;
}

std::vector<uint8_t> rasterise(const std::vector<DotRecorder::Dot>& dots, const SoftwarePens& pens, int32_t width,
                               int32_t height) {
    std::vector<uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
    for (const DotRecorder::Dot& dot : dots)
        for_each_run(dot, pens, width, height,
                     [&](std::size_t row, std::size_t first, std::size_t last, Colour colour) {
                         uint8_t* p = &rgb[(row * static_cast<std::size_t>(width) + first) * 3];
                         for (std::size_t col = first; col <= last; ++col) {
                             *p++ = static_cast<uint8_t>(colour_red(colour));
                             *p++ = static_cast<uint8_t>(colour_green(colour));
                             *p++ = static_cast<uint8_t>(colour_blue(colour));
                         }
                     });
    return rgb;
}
