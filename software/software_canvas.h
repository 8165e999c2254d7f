#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/dot_canvas.h"
#include "sim/colour_ramp.h"

// Pens as a table of widths and colours; handle i + 1 is entry i.
class SoftwarePens : public PenMaker {
public:
    struct Pen {
        int32_t width;
        Colour colour;
        bool live;
    };
    PenHandle create_pen(int32_t width, Colour colour) override;
    void delete_pen(PenHandle pen) override;
    const Pen* find(PenHandle pen) const;

private:
    std::vector<Pen> pens_;
};

// One dot of a frame: where and with which pen.
struct CanvasDot {
    int32_t x;
    int32_t y;
    PenHandle pen;
};

// A canvas that keeps the selected pen and the cursor and turns every line
// into one dot at its start (every line the field draws is one pixel long);
// what becomes of the dot is the subclass's.
class DotTracer : public DotCanvas {
public:
    void select_pen(PenHandle pen) final;
    void move_to(int32_t x, int32_t y) final;
    void line_to(int32_t x, int32_t y) final;

protected:
    virtual void dot(const CanvasDot& dot) = 0;

private:
    PenHandle current_pen_ = 0;
    int32_t cursor_x_ = 0;
    int32_t cursor_y_ = 0;
};

// Records the dots of one frame; the last frame can be rasterised.
class DotRecorder final : public DotTracer {
public:
    using Dot = CanvasDot;
    // Starts a frame on a cleared surface; room for `expected_dots` is kept
    // so drawing a frame does not allocate.
    void clear(std::size_t expected_dots);
    const std::vector<Dot>& dots() const { return dots_; }

private:
    void dot(const CanvasDot& dot) override { dots_.push_back(dot); }
    std::vector<Dot> dots_;
};

// Paints the dots, in drawing order, into 32-bit pixels 0x00RRGGBB (rows of
// `stride` pixels): every dot a filled disc of its pen's width (at least one
// pixel) centred on its pixel, clipped to width x height. Dots of a pen that
// is not alive are not drawn.
void paint_dots(const std::vector<DotRecorder::Dot>& dots, const SoftwarePens& pens, uint32_t* pixels,
                int32_t width, int32_t height, std::size_t stride);

// The 32-bit pixel value of a colour: 0x00RRGGBB.
constexpr uint32_t xrgb_pixel(Colour colour) {
    return (colour_red(colour) << 16) | (colour_green(colour) << 8) | colour_blue(colour);
}

// A canvas that paints every dot as it is drawn into 32-bit pixels, as
// paint_dots does: the frame drawn directly into a back surface.
class PixelCanvas final : public DotTracer {
public:
    explicit PixelCanvas(const SoftwarePens& pens) : pens_(pens) {}
    // The pixels the next dots go to; null draws nothing.
    void set_target(uint32_t* pixels, int32_t width, int32_t height, std::size_t stride);

private:
    void dot(const CanvasDot& dot) override;
    const SoftwarePens& pens_;
    uint32_t* pixels_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::size_t stride_ = 0;
};

// Every colour a frame can hold: the black background, the 50 pens of the
// ramp in order, and the light green of the frame-rate overlay. A frame is
// stored as one palette index per pixel, so every encoder gets exact colours.
struct FramePalette {
    static constexpr uint8_t kBackground = 0;
    static constexpr uint8_t kFirstPen = 1;
    static constexpr uint8_t kOverlay = kFirstPen + kRampSize;
    static constexpr int kSize = kOverlay + 1;
    static constexpr uint8_t kNoPen = 0xFF;

    std::array<Colour, kSize> colours{};
    std::vector<uint8_t> index_of_pen;  // by pen handle; kNoPen for a pen outside the ramp
    std::vector<int32_t> width_of_pen;  // by pen handle

    uint8_t index_of(PenHandle pen) const { return pen < index_of_pen.size() ? index_of_pen[pen] : kNoPen; }
};

// The palette of a field whose ramp is `ramp`: pens[i] becomes index kFirstPen + i.
FramePalette make_frame_palette(const SoftwarePens& pens, const std::array<PenHandle, kRampSize>& ramp);

// One frame as palette indices, rows top to bottom.
struct IndexedFrame {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
};

// The side of a picture `scale` times as large as `side` pixels: rounded to
// the nearest pixel.
int32_t scaled_side(int32_t side, double scale);

// Draws the frame on black into `out` (which takes the field's size times
// `scale`, rounded): every dot a filled disc of its pen's width times
// `scale` (at least one pixel) centred on its pixel, in drawing order. At
// scale 1 a dot of width w covers exactly w pixels across.
void rasterise(const std::vector<DotRecorder::Dot>& dots, const FramePalette& palette, int32_t field_width,
               int32_t field_height, double scale, IndexedFrame& out);

// The frame as 8-bit RGB rows.
void expand_to_rgb(const IndexedFrame& frame, const FramePalette& palette, uint8_t* rgb);
