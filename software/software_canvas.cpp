#include "software/software_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

void DotTracer::select_pen(PenHandle pen) {
    if (pen != 0) current_pen_ = pen;
}

void DotTracer::move_to(int32_t x, int32_t y) {
    cursor_x_ = x;
    cursor_y_ = y;
}

void DotTracer::line_to(int32_t x, int32_t y) {
    dot(CanvasDot{cursor_x_, cursor_y_, current_pen_});
    cursor_x_ = x;
    cursor_y_ = y;
}

namespace {

// Hands every row run of a dot's disc to fill(row, first, last), clipped to
// width x height: a filled disc `pen_width` times `scale` pixels across (at
// least one pixel). An odd width centres the disc on the pixel's centre, an
// even one on its corner, so that at scale 1 a dot of width w covers exactly w
// pixels across. Every picture of the program, whatever its pixel format, is
// drawn from these runs.
template <class FillRun>
void for_each_run(int32_t x, int32_t y, int32_t pen_width, double scale, int32_t width, int32_t height,
                  FillRun fill) {
    const double diameter = std::max(std::max<int32_t>(pen_width, 1) * scale, 1.0);
    const double radius = diameter * 0.5;
    const double offset = (pen_width > 1 && pen_width % 2 == 0) ? 0.0 : 0.5;
    const double cx = (static_cast<double>(x) + offset) * scale;
    const double cy = (static_cast<double>(y) + offset) * scale;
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
        fill(static_cast<std::size_t>(row), static_cast<std::size_t>(first), static_cast<std::size_t>(last));
    }
}

void paint_dot(const DotRecorder::Dot& dot, const SoftwarePens& pens, uint32_t* pixels, int32_t width,
               int32_t height, std::size_t stride) {
    const SoftwarePens::Pen* pen = pens.find(dot.pen);
    // A context's own pen is black and one pixel wide: on black it shows nothing.
    if (pen == nullptr) return;
    const uint32_t value = xrgb_pixel(pen->colour);
    for_each_run(dot.x, dot.y, pen->width, 1.0, width, height,
                 [&](std::size_t row, std::size_t first, std::size_t last) {
                     uint32_t* p = pixels + row * stride + first;
                     std::fill(p, p + (last - first + 1), value);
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

void PixelCanvas::dot(const CanvasDot& dot) {
    if (pixels_ != nullptr) paint_dot(dot, pens_, pixels_, width_, height_, stride_);
}

FramePalette make_frame_palette(const SoftwarePens& pens, const std::array<PenHandle, kRampSize>& ramp) {
    FramePalette palette;
    palette.colours[FramePalette::kBackground] = make_colour(0, 0, 0);
    palette.colours[FramePalette::kOverlay] = kOverlayColour;
    for (int i = 0; i < kRampSize; ++i) {
        const PenHandle handle = ramp[i];
        const SoftwarePens::Pen* pen = pens.find(handle);
        // A pen that could not be made keeps its slot black; no dot is drawn with it.
        if (pen == nullptr) continue;
        if (handle >= palette.index_of_pen.size()) {
            palette.index_of_pen.resize(handle + 1, FramePalette::kNoPen);
            palette.width_of_pen.resize(handle + 1, 0);
        }
        palette.index_of_pen[handle] = static_cast<uint8_t>(FramePalette::kFirstPen + i);
        palette.width_of_pen[handle] = pen->width;
        palette.colours[FramePalette::kFirstPen + i] = pen->colour;
    }
    return palette;
}

int32_t scaled_side(int32_t side, double scale) {
    return static_cast<int32_t>(std::floor(static_cast<double>(side) * scale + 0.5));
}

void rasterise(const std::vector<DotRecorder::Dot>& dots, const FramePalette& palette, int32_t field_width,
               int32_t field_height, double scale, IndexedFrame& out) {
    const int32_t width = scaled_side(field_width, scale);
    const int32_t height = scaled_side(field_height, scale);
    out.width = width;
    out.height = height;
    out.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), FramePalette::kBackground);
    for (const DotRecorder::Dot& dot : dots) {
        const uint8_t index = palette.index_of(dot.pen);
        // A context's own pen is black and one pixel wide: on black it shows nothing.
        if (index == FramePalette::kNoPen) continue;
        for_each_run(dot.x, dot.y, palette.width_of_pen[dot.pen], scale, width, height,
                     [&](std::size_t row, std::size_t first, std::size_t last) {
                         std::memset(&out.pixels[row * static_cast<std::size_t>(width) + first], index,
                                     last - first + 1);
                     });
    }
}

void expand_to_rgb(const IndexedFrame& frame, const FramePalette& palette, uint8_t* rgb) {
    std::array<uint8_t, FramePalette::kSize * 3> table{};
    for (int i = 0; i < FramePalette::kSize; ++i) {
        table[i * 3] = static_cast<uint8_t>(colour_red(palette.colours[i]));
        table[i * 3 + 1] = static_cast<uint8_t>(colour_green(palette.colours[i]));
        table[i * 3 + 2] = static_cast<uint8_t>(colour_blue(palette.colours[i]));
    }
    for (const uint8_t index : frame.pixels) {
        const uint8_t* colour = &table[static_cast<std::size_t>(index) * 3];
        *rgb++ = colour[0];
        *rgb++ = colour[1];
        *rgb++ = colour[2];
    }
}
