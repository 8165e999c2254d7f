#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/colour_ramp.h"
#include "sim/dot_canvas.h"
#include "sim/screen_rect.h"
#include "software/changed_tiles.h"
#include "software/surface_gate.h"

// Records the dots of one frame; the last frame can be rasterised.
class DotRecorder final : public DotCanvas {
public:
    // Starts a frame on a cleared surface; room for `expected_dots` is kept
    // so drawing a frame does not allocate.
    void clear(std::size_t expected_dots);
    const std::vector<Dot>& dots() const { return dots_; }

    void draw_dots(const FrameDots& frame) override;

private:
    std::vector<Dot> dots_;
};

// Paints the dots, in drawing order, into 32-bit pixels 0x00RRGGBB (rows of
// `stride` pixels): every dot a filled disc of its style's width (at least
// one pixel) centred on its pixel, clipped to width x height.
void paint_dots(const std::vector<Dot>& dots, const DotRamp& ramp, uint32_t* pixels, int32_t width, int32_t height,
                std::size_t stride);

// The 32-bit pixel value of a colour: 0x00RRGGBB.
constexpr uint32_t xrgb_pixel(Colour colour) {
    return (colour_red(colour) << 16) | (colour_green(colour) << 8) | colour_blue(colour);
}

class DiscShape;

// A canvas that paints a frame's dots into 32-bit pixels, as paint_dots
// does: the frame drawn directly into a back surface. Dots are painted in
// bands of rows shared among the workers given, each band taking every dot
// that reaches into it, in order: the pixels are those of painting them one
// by one.
//
// It may also mark the tiles it paints, and clear to black the tiles a
// frame before painted, before it paints the first dot: in the bands where
// the dots are painted in bands. Before it clears or paints the first
// pixel of a frame, it waits at the surface's gate.
class PixelCanvas final : public DotCanvas {
public:
    PixelCanvas();
    ~PixelCanvas() override;
    PixelCanvas(const PixelCanvas&) = delete;
    PixelCanvas& operator=(const PixelCanvas&) = delete;
    // The pixels the next dots go to; null draws nothing.
    void set_target(uint32_t* pixels, int32_t width, int32_t height, std::size_t stride);
    // A frame begins: the tiles its dots mark (null: none), those to clear
    // to black before any is painted (null: none), each as large as the
    // target, and the gate to wait at before the first pixel is written
    // (null: none).
    void track(TileMarks* painted, const TileMarks* clear_first, SurfaceGate* gate = nullptr);
    // Waits at the gate and clears what is still to be cleared: before the
    // pixels are drawn otherwise or shown.
    void prepare_pixels();

    void draw_dots(const FrameDots& frame) override;

    // Fewer dots than this are painted on the caller's thread.
    static constexpr std::size_t kBandedMinimumDots = 1000;

private:
    struct Bands;
    void paint_one_by_one(const FrameDots& frame);
    void paint_band(const FrameDots& frame, int32_t top, int32_t bottom);
    void clear_rows(int32_t first_tile_row, int32_t last_tile_row);
    void pass_gate() {
        if (gate_ == nullptr) return;
        SurfaceGate* gate = gate_;
        gate_ = nullptr;
        gate->wait_until_writable();
    }

    uint32_t* pixels_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::size_t stride_ = 0;
    TileMarks* painted_ = nullptr;
    const TileMarks* clear_first_ = nullptr;
    SurfaceGate* gate_ = nullptr;
    std::unique_ptr<DiscShape> shape_;  // of the width drawn last, one dot at a time
};

// Every colour a frame can hold: the black background, the 50 styles of the
// ramp in order, and the light green of the frame-rate overlay. A frame is
// stored as one palette index per pixel, so every encoder gets exact colours.
struct FramePalette {
    static constexpr uint8_t kBackground = 0;
    static constexpr uint8_t kFirstStyle = 1;
    static constexpr uint8_t kOverlay = kFirstStyle + kRampSize;
    static constexpr int kSize = kOverlay + 1;

    std::array<Colour, kSize> colours{};
    std::array<int32_t, kRampSize> widths{};  // of each style of the ramp
};

// The palette of a field whose ramp is `ramp`: style i becomes index
// kFirstStyle + i.
FramePalette make_frame_palette(const DotRamp& ramp);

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
// `scale`, rounded): every dot a filled disc of its style's width times
// `scale` (at least one pixel) centred on its pixel, in drawing order. At
// scale 1 a dot of width w covers exactly w pixels across.
void rasterise(const std::vector<Dot>& dots, const FramePalette& palette, int32_t field_width, int32_t field_height,
               double scale, IndexedFrame& out);

// The frame as 8-bit RGB rows.
void expand_to_rgb(const IndexedFrame& frame, const FramePalette& palette, uint8_t* rgb);
