#include "software/software_canvas.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

#include "sim/step_workers.h"

void DotRecorder::clear(std::size_t expected_dots) {
    dots_.clear();
    dots_.reserve(expected_dots);
}

void DotRecorder::draw_dots(const FrameDots& frame) {
    for (std::size_t i = 0; i < frame.count; ++i) {
        if (dots_abandoned(frame, i)) return;
        dots_.push_back(frame.dots[i]);
    }
}

namespace {

// Hands every row run of a dot's disc to fill(row, first, last), clipped to
// width x height and to the rows [clip_top, clip_bottom]: a filled disc
// `dot_width` times `scale` pixels across (at least one pixel). An odd width
// centres the disc on the pixel's centre, an even one on its corner, so that
// at scale 1 a dot of width w covers exactly w pixels across. Every picture
// of the program, whatever its pixel format, is drawn from these runs; each
// row's run depends on that row alone, so the disc cut into bands of rows is
// the same disc.
template <class FillRun>
void for_each_run(int32_t x, int32_t y, int32_t dot_width, double scale, int32_t width, int32_t height,
                  FillRun fill, double clip_top = 0.0, double clip_bottom = INFINITY) {
    const double diameter = std::max(std::max<int32_t>(dot_width, 1) * scale, 1.0);
    const double radius = diameter * 0.5;
    const double offset = (dot_width > 1 && dot_width % 2 == 0) ? 0.0 : 0.5;
    const double cx = (static_cast<double>(x) + offset) * scale;
    const double cy = (static_cast<double>(y) + offset) * scale;
    const double top = std::max(clip_top, std::floor(cy - radius));
    const double bottom = std::min(std::min(static_cast<double>(height) - 1, clip_bottom), std::ceil(cy + radius));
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

// Fills the runs of a dot's disc with one pixel value, keeping the box of
// what it filled for the tiles to mark.
struct RunFill {
    uint32_t* pixels;
    std::size_t stride;
    uint32_t value;
    std::size_t top = SIZE_MAX, bottom = 0, left = SIZE_MAX, right = 0;

    void operator()(std::size_t row, std::size_t first, std::size_t last) {
        uint32_t* p = pixels + row * stride + first;
        std::fill(p, p + (last - first + 1), value);
        top = std::min(top, row);
        bottom = row;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    // Marks the tiles of what was filled, if anything was.
    void mark(TileMarks* painted) const {
        if (painted != nullptr && top != SIZE_MAX)
            painted->mark(static_cast<int64_t>(left), static_cast<int64_t>(top), static_cast<int64_t>(right),
                          static_cast<int64_t>(bottom));
    }
};

// Paints a dot in a style within the rows [clip_top, clip_bottom]; with
// `painted`, marks the tiles it painted.
void paint_dot(const Dot& dot, const DotStyle& style, uint32_t* pixels, int32_t width, int32_t height,
               std::size_t stride, TileMarks* painted = nullptr, double clip_top = 0.0,
               double clip_bottom = INFINITY) {
    RunFill fill{pixels, stride, xrgb_pixel(style.colour)};
    for_each_run(
        dot.x, dot.y, style.width, 1.0, width, height,
        [&](std::size_t row, std::size_t first, std::size_t last) { fill(row, first, last); }, clip_top,
        clip_bottom);
    fill.mark(painted);
}

}  // namespace

// The runs of a dot's disc at scale 1 as offsets from its pixel, made once
// for a width: for_each_run's rows and columns move with the dot by
// whole pixels. Every value for_each_run computes from the position is a
// multiple of 0.5 (exact) or lies, for the widths kept here, farther from a
// whole number than its rounding reaches (a square root of a whole number
// that is not a square lies at least 1/(2w + 1) from one), so the offsets
// give its runs exactly.
class DiscShape {
public:
    static constexpr int32_t kWidestKept = 256;

    // Whether the shape of that width is at hand, made where it can be.
    bool take(int32_t dot_width) {
        if (made_ && dot_width == width_) return true;
        made_ = false;
        if (dot_width > kWidestKept) return false;
        width_ = dot_width;
        count_ = 0;
        const double radius = static_cast<double>(std::max<int32_t>(dot_width, 1)) * 0.5;
        const double offset = (dot_width > 1 && dot_width % 2 == 0) ? 0.0 : 0.5;
        for (double row = std::floor(offset - radius); row <= std::ceil(offset + radius); ++row) {
            const double dy = row + 0.5 - offset;
            const double half = radius * radius - dy * dy;
            if (half < 0) continue;
            const double reach = std::sqrt(half);
            const double first = std::ceil(offset - reach - 0.5), last = std::floor(offset + reach - 0.5);
            if (first > last) continue;
            rows_[count_++] = Row{static_cast<int32_t>(row), static_cast<int32_t>(first), static_cast<int32_t>(last)};
        }
        made_ = true;
        return true;
    }
    // for_each_run of a dot at (x, y) of the width taken, within the rows
    // [clip_top, clip_bottom] of width x height.
    template <class FillRun>
    void for_each_run(int32_t x, int32_t y, int32_t width, int32_t height, int32_t clip_top, int32_t clip_bottom,
                      FillRun fill) const {
        const int64_t top = std::max<int64_t>(clip_top, 0), bottom = std::min<int64_t>(clip_bottom, height - 1);
        for (int32_t i = 0; i < count_; ++i) {
            const int64_t row = static_cast<int64_t>(y) + rows_[i].row;
            if (row < top || row > bottom) continue;
            const int64_t first = std::max<int64_t>(0, static_cast<int64_t>(x) + rows_[i].first);
            const int64_t last = std::min<int64_t>(width - 1, static_cast<int64_t>(x) + rows_[i].last);
            if (first > last) continue;
            fill(static_cast<std::size_t>(row), static_cast<std::size_t>(first), static_cast<std::size_t>(last));
        }
    }

private:
    struct Row {
        int32_t row, first, last;
    };
    Row rows_[kWidestKept + 3];
    int32_t count_ = 0;
    int32_t width_ = 0;
    bool made_ = false;
};

namespace {

// paint_dot through the shape of the style's width where it has one.
void paint_dot_shaped(const Dot& dot, const DotStyle& style, DiscShape& shape, uint32_t* pixels, int32_t width,
                      int32_t height, std::size_t stride, TileMarks* painted, int32_t clip_top = 0,
                      int32_t clip_bottom = INT32_MAX) {
    if (!shape.take(style.width)) {
        paint_dot(dot, style, pixels, width, height, stride, painted, static_cast<double>(clip_top),
                  static_cast<double>(clip_bottom));
        return;
    }
    RunFill fill{pixels, stride, xrgb_pixel(style.colour)};
    shape.for_each_run(dot.x, dot.y, width, height, clip_top, clip_bottom,
                       [&](std::size_t row, std::size_t first, std::size_t last) { fill(row, first, last); });
    fill.mark(painted);
}

}  // namespace

void paint_dots(const std::vector<Dot>& dots, const DotRamp& ramp, uint32_t* pixels, int32_t width, int32_t height,
                std::size_t stride) {
    for (const Dot& dot : dots)
        if (style_in_ramp(dot.style))
            paint_dot(dot, ramp[static_cast<std::size_t>(dot.style)], pixels, width, height, stride);
}

// ---------------------------------------------------------------------------
// Painting into pixels.

void PixelCanvas::set_target(uint32_t* pixels, int32_t width, int32_t height, std::size_t stride) {
    pixels_ = pixels;
    width_ = width;
    height_ = height;
    stride_ = stride;
}

PixelCanvas::PixelCanvas() : shape_(std::make_unique<DiscShape>()) {}

PixelCanvas::~PixelCanvas() = default;

void PixelCanvas::track(TileMarks* painted, const TileMarks* clear_first, SurfaceGate* gate) {
    painted_ = painted;
    clear_first_ = clear_first;
    gate_ = gate;
}

void PixelCanvas::clear_rows(int32_t first_tile_row, int32_t last_tile_row) {
    clear_first_->for_each_run(
        [&](const ScreenRect& r) {
            const int32_t right = std::min(r.right, width_), bottom = std::min(r.bottom, height_);
            for (int32_t row = r.top; row < bottom; ++row) {
                uint32_t* p = pixels_ + static_cast<std::size_t>(row) * stride_;
                std::fill(p + r.left, p + std::max(right, r.left), 0u);
            }
        },
        first_tile_row, last_tile_row);
}

void PixelCanvas::prepare_pixels() {
    pass_gate();
    if (clear_first_ == nullptr) return;
    if (pixels_ != nullptr) clear_rows(0, INT32_MAX);
    clear_first_ = nullptr;
}

// The bands of one frame's dots: taken one at a time by the workers, each
// a whole number of tile rows, so that no two workers clear, paint or mark
// the same pixels or tiles.
struct PixelCanvas::Bands {
    PixelCanvas* canvas;
    FrameDots frame;
    int32_t band_rows;
    int32_t bands;
    std::atomic<int32_t> next{0};
};

void PixelCanvas::draw_dots(const FrameDots& frame) {
    const int worker_count = frame.workers != nullptr ? frame.workers->count() : 1;
    const int32_t tile_rows = (height_ + TileMarks::kTileHeight - 1) / TileMarks::kTileHeight;
    if (pixels_ == nullptr || worker_count < 2 || frame.count < kBandedMinimumDots || tile_rows < 2) {
        paint_one_by_one(frame);
        return;
    }
    pass_gate();
    // Two bands a worker: crowded rows even out among them, and every band
    // reads the whole list (four a worker measured slower at 100,000 spots).
    const int32_t wanted_bands = std::min(tile_rows, worker_count * 2);
    const int32_t tiles_a_band = (tile_rows + wanted_bands - 1) / wanted_bands;
    Bands bands{this, frame, tiles_a_band * TileMarks::kTileHeight, (tile_rows + tiles_a_band - 1) / tiles_a_band};
    frame.workers->run(
        [](void* context, int) {
            Bands& b = *static_cast<Bands*>(context);
            for (int32_t band; (band = b.next.fetch_add(1, std::memory_order_relaxed)) < b.bands;) {
                const int32_t top = band * b.band_rows;
                const int32_t bottom = std::min(b.canvas->height_, top + b.band_rows) - 1;
                if (b.canvas->clear_first_ != nullptr)
                    b.canvas->clear_rows(top / TileMarks::kTileHeight, (bottom + 1 + TileMarks::kTileHeight - 1) /
                                                                           TileMarks::kTileHeight);
                b.canvas->paint_band(b.frame, top, bottom);
            }
        },
        &bands);
    clear_first_ = nullptr;
}

// Each dot in turn on the caller's thread: the gate is passed and what is
// to be cleared is cleared before the first dot.
void PixelCanvas::paint_one_by_one(const FrameDots& frame) {
    if (pixels_ == nullptr) return;
    for (std::size_t i = 0; i < frame.count; ++i) {
        if (dots_abandoned(frame, i)) return;
        prepare_pixels();
        const Dot& dot = frame.dots[i];
        if (!style_in_ramp(dot.style)) continue;
        paint_dot_shaped(dot, frame.style_of(dot), *shape_, pixels_, width_, height_, stride_, painted_);
    }
}

// Paints, in order, the part in rows [top, bottom] of every dot that reaches
// into them.
void PixelCanvas::paint_band(const FrameDots& frame, int32_t top, int32_t bottom) {
    DiscShape shape;
    const Dot* const dots = frame.dots;
    const std::size_t count = frame.count;
    const DotRamp& ramp = *frame.ramp;
    for (std::size_t i = 0; i < count; ++i) {
        if (dots_abandoned(frame, i)) return;
        const Dot& dot = dots[i];
        if (!style_in_ramp(dot.style)) continue;
        const DotStyle& style = ramp[static_cast<std::size_t>(dot.style)];
        // The disc's rows lie within half its width (and one row of rounding) of its own.
        const int64_t reach = std::max<int64_t>(style.width, 1) / 2 + 2;
        if (static_cast<int64_t>(dot.y) + reach < top || static_cast<int64_t>(dot.y) - reach > bottom) continue;
        paint_dot_shaped(dot, style, shape, pixels_, width_, height_, stride_, painted_, top, bottom);
    }
}

FramePalette make_frame_palette(const DotRamp& ramp) {
    FramePalette palette;
    palette.colours[FramePalette::kBackground] = make_colour(0, 0, 0);
    palette.colours[FramePalette::kOverlay] = kOverlayColour;
    for (std::size_t i = 0; i < kRampSize; ++i) {
        palette.colours[FramePalette::kFirstStyle + i] = ramp[i].colour;
        palette.widths[i] = ramp[i].width;
    }
    return palette;
}

int32_t scaled_side(int32_t side, double scale) {
    return static_cast<int32_t>(std::floor(static_cast<double>(side) * scale + 0.5));
}

void rasterise(const std::vector<Dot>& dots, const FramePalette& palette, int32_t field_width, int32_t field_height,
               double scale, IndexedFrame& out) {
    const int32_t width = scaled_side(field_width, scale);
    const int32_t height = scaled_side(field_height, scale);
    out.width = width;
    out.height = height;
    out.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), FramePalette::kBackground);
    for (const Dot& dot : dots) {
        if (!style_in_ramp(dot.style)) continue;
        const uint8_t index = static_cast<uint8_t>(FramePalette::kFirstStyle + dot.style);
        for_each_run(dot.x, dot.y, palette.widths[static_cast<std::size_t>(dot.style)], scale, width, height,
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
