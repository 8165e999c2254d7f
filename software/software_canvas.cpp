#include "software/software_canvas.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>

#include "sim/step_workers.h"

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

PenHandle DotTracer::follow_dots(const CanvasDot* dots, std::size_t count) {
    const PenHandle before = current_pen_;
    if (count == 0) return before;
    for (std::size_t i = count; i-- > 0;)
        if (dots[i].pen != 0) {
            current_pen_ = dots[i].pen;
            break;
        }
    cursor_x_ = dots[count - 1].x + 1;
    cursor_y_ = dots[count - 1].y;
    return before;
}

namespace {

// Hands every row run of a dot's disc to fill(row, first, last), clipped to
// width x height and to the rows [clip_top, clip_bottom]: a filled disc
// `pen_width` times `scale` pixels across (at least one pixel). An odd width
// centres the disc on the pixel's centre, an even one on its corner, so that
// at scale 1 a dot of width w covers exactly w pixels across. Every picture
// of the program, whatever its pixel format, is drawn from these runs; each
// row's run depends on that row alone, so the disc cut into bands of rows is
// the same disc.
template <class FillRun>
void for_each_run(int32_t x, int32_t y, int32_t pen_width, double scale, int32_t width, int32_t height,
                  FillRun fill, double clip_top = 0.0, double clip_bottom = INFINITY) {
    const double diameter = std::max(std::max<int32_t>(pen_width, 1) * scale, 1.0);
    const double radius = diameter * 0.5;
    const double offset = (pen_width > 1 && pen_width % 2 == 0) ? 0.0 : 0.5;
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

// Paints a dot in a pen (null: nothing) within the rows [clip_top,
// clip_bottom]; with `painted`, marks the tiles it painted.
void paint_dot(const CanvasDot& dot, const SoftwarePens::Pen* pen, uint32_t* pixels, int32_t width, int32_t height,
               std::size_t stride, TileMarks* painted = nullptr, double clip_top = 0.0,
               double clip_bottom = INFINITY) {
    // A context's own pen is black and one pixel wide: on black it shows nothing.
    if (pen == nullptr) return;
    RunFill fill{pixels, stride, xrgb_pixel(pen->colour)};
    for_each_run(
        dot.x, dot.y, pen->width, 1.0, width, height,
        [&](std::size_t row, std::size_t first, std::size_t last) { fill(row, first, last); }, clip_top,
        clip_bottom);
    fill.mark(painted);
}

}  // namespace

// The runs of a dot's disc at scale 1 as offsets from its pixel, made once
// for a pen width: for_each_run's rows and columns move with the dot by
// whole pixels. Every value for_each_run computes from the position is a
// multiple of 0.5 (exact) or lies, for the widths kept here, farther from a
// whole number than its rounding reaches (a square root of a whole number
// that is not a square lies at least 1/(2w + 1) from one), so the offsets
// give its runs exactly.
class DiscShape {
public:
    static constexpr int32_t kWidestKept = 256;

    // Whether the shape of that width is at hand, made where it can be.
    bool take(int32_t pen_width) {
        if (made_ && pen_width == width_) return true;
        made_ = false;
        if (pen_width > kWidestKept) return false;
        width_ = pen_width;
        count_ = 0;
        const double radius = static_cast<double>(std::max<int32_t>(pen_width, 1)) * 0.5;
        const double offset = (pen_width > 1 && pen_width % 2 == 0) ? 0.0 : 0.5;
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

// paint_dot through the pen width's shape where it has one.
void paint_dot_shaped(const CanvasDot& dot, const SoftwarePens::Pen* pen, DiscShape& shape, uint32_t* pixels,
                      int32_t width, int32_t height, std::size_t stride, TileMarks* painted, int32_t clip_top = 0,
                      int32_t clip_bottom = INT32_MAX) {
    if (pen == nullptr) return;
    if (!shape.take(pen->width)) {
        paint_dot(dot, pen, pixels, width, height, stride, painted, static_cast<double>(clip_top),
                  static_cast<double>(clip_bottom));
        return;
    }
    RunFill fill{pixels, stride, xrgb_pixel(pen->colour)};
    shape.for_each_run(dot.x, dot.y, width, height, clip_top, clip_bottom,
                       [&](std::size_t row, std::size_t first, std::size_t last) { fill(row, first, last); });
    fill.mark(painted);
}

}  // namespace

void paint_dots(const std::vector<DotRecorder::Dot>& dots, const SoftwarePens& pens, uint32_t* pixels,
                int32_t width, int32_t height, std::size_t stride) {
    for (const DotRecorder::Dot& dot : dots) paint_dot(dot, pens.find(dot.pen), pixels, width, height, stride);
}

// ---------------------------------------------------------------------------
// Tiles.

void TileMarks::resize(int32_t width, int32_t height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    columns_ = (width_ + kTileWidth - 1) / kTileWidth;
    rows_ = (height_ + kTileHeight - 1) / kTileHeight;
    words_a_row_ = (columns_ + kWordBits - 1) / kWordBits;
    whole_ = false;
    try {
        marks_.assign(static_cast<std::size_t>(words_a_row_) * static_cast<std::size_t>(rows_), 0);
    } catch (const std::exception&) {
        std::vector<Word>().swap(marks_);
        whole_ = true;
    }
}

// Marks that could not be had stay whole.
void TileMarks::clear() { std::fill(marks_.begin(), marks_.end(), Word{0}); }

void TileMarks::mark_all() {
    if (whole_ || columns_ == 0) return;
    for (int32_t row = 0; row < rows_; ++row) set_columns(row_words(row), 0, columns_ - 1);
}

void TileMarks::set_columns(Word* words, int32_t first, int32_t last) {
    const int32_t first_word = first / kWordBits, last_word = last / kWordBits;
    const Word from_first = ~Word{0} << (first % kWordBits);
    const Word to_last = ~Word{0} >> (kWordBits - 1 - last % kWordBits);
    if (first_word == last_word) {
        words[first_word] |= from_first & to_last;
        return;
    }
    words[first_word] |= from_first;
    for (int32_t w = first_word + 1; w < last_word; ++w) words[w] = ~Word{0};
    words[last_word] |= to_last;
}

void TileMarks::mark(int64_t left, int64_t top, int64_t right, int64_t bottom) {
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    right = std::min<int64_t>(right, width_ - 1);
    bottom = std::min<int64_t>(bottom, height_ - 1);
    if (whole_ || left > right || top > bottom) return;
    const int32_t first_column = static_cast<int32_t>(left / kTileWidth);
    const int32_t last_column = static_cast<int32_t>(right / kTileWidth);
    for (int64_t row = top / kTileHeight; row <= bottom / kTileHeight; ++row)
        set_columns(row_words(static_cast<int32_t>(row)), first_column, last_column);
}

void TileMarks::take_in(const TileMarks& other) {
    if (other.whole_ || other.columns_ != columns_ || other.rows_ != rows_) {
        mark_all();
        return;
    }
    for (std::size_t i = 0; i < marks_.size(); ++i) marks_[i] |= other.marks_[i];
}

std::size_t TileMarks::marked_count() const {
    if (whole_) return static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);
    std::size_t count = 0;
    for (Word w : marks_) count += static_cast<std::size_t>(std::popcount(w));
    return count;
}

// ---------------------------------------------------------------------------
// Painting into pixels.

void PixelCanvas::set_target(uint32_t* pixels, int32_t width, int32_t height, std::size_t stride) {
    pixels_ = pixels;
    width_ = width;
    height_ = height;
    stride_ = stride;
}

PixelCanvas::PixelCanvas(const SoftwarePens& pens) : pens_(pens), shape_(std::make_unique<DiscShape>()) {}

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

void PixelCanvas::dot(const CanvasDot& dot) {
    if (pixels_ == nullptr) return;
    prepare_pixels();
    paint_dot_shaped(dot, pens_.find(dot.pen), *shape_, pixels_, width_, height_, stride_, painted_);
}

// The bands of one list of dots: taken one at a time by the workers, each
// a whole number of tile rows, so that no two workers clear, paint or mark
// the same pixels or tiles.
struct PixelCanvas::Bands {
    PixelCanvas* canvas;
    DotList list;
    PenHandle pen_before;
    int32_t band_rows;
    int32_t bands;
    std::atomic<int32_t> next{0};
};

void PixelCanvas::draw_dots(const DotList& list) {
    const int worker_count = list.workers != nullptr ? list.workers->count() : 1;
    const int32_t tile_rows = (height_ + TileMarks::kTileHeight - 1) / TileMarks::kTileHeight;
    if (pixels_ == nullptr || worker_count < 2 || list.count < kBandedMinimumDots || tile_rows < 2) {
        DotCanvas::draw_dots(DotList{list.dots, list.count, nullptr, list.abandon});
        return;
    }
    const PenHandle pen_before = follow_dots(list.dots, list.count);
    pass_gate();
    // Two bands a worker: crowded rows even out among them, and every band
    // reads the whole list (four a worker measured slower at 100,000 spots).
    const int32_t wanted_bands = std::min(tile_rows, worker_count * 2);
    const int32_t tiles_a_band = (tile_rows + wanted_bands - 1) / wanted_bands;
    Bands bands{this, list, pen_before, tiles_a_band * TileMarks::kTileHeight,
                (tile_rows + tiles_a_band - 1) / tiles_a_band};
    list.workers->run(
        [](void* context, int) {
            Bands& b = *static_cast<Bands*>(context);
            for (int32_t band; (band = b.next.fetch_add(1, std::memory_order_relaxed)) < b.bands;) {
                const int32_t top = band * b.band_rows;
                const int32_t bottom = std::min(b.canvas->height_, top + b.band_rows) - 1;
                if (b.canvas->clear_first_ != nullptr)
                    b.canvas->clear_rows(top / TileMarks::kTileHeight, (bottom + 1 + TileMarks::kTileHeight - 1) /
                                                                           TileMarks::kTileHeight);
                b.canvas->paint_band(b.list, b.pen_before, top, bottom);
            }
        },
        &bands);
    clear_first_ = nullptr;
}

// Paints, in order, the part in rows [top, bottom] of every dot that reaches
// into them, each in the pen selected when it is drawn (pen: the one
// selected before the first).
void PixelCanvas::paint_band(const DotList& list, PenHandle pen, int32_t top, int32_t bottom) {
    const SoftwarePens::Pen* current = pens_.find(pen);
    DiscShape shape;
    for (std::size_t i = 0; i < list.count; ++i) {
        if (dots_abandoned(list, i)) return;
        const CanvasDot& dot = list.dots[i];
        if (dot.pen != 0 && dot.pen != pen) {
            pen = dot.pen;
            current = pens_.find(pen);
        }
        if (current == nullptr) continue;
        // The disc's rows lie within half its width (and one row of rounding) of its own.
        const int64_t reach = std::max<int64_t>(current->width, 1) / 2 + 2;
        if (static_cast<int64_t>(dot.y) + reach < top || static_cast<int64_t>(dot.y) - reach > bottom) continue;
        paint_dot_shaped(dot, current, shape, pixels_, width_, height_, stride_, painted_, top, bottom);
    }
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
