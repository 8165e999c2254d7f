#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/presenter.h"
#include "software/changed_tiles.h"
#include "software/software_canvas.h"
#include "web/page_canvas.h"

// The presenters of the page's runs: each run draws with the software
// rasteriser into pixels of its placement's size and puts them, with the
// overlay's text, on the page's canvas. The pixels are kept from frame to
// frame: a frame clears only what the frame before painted, and only the
// tiles where either painted are turned into the canvas's bytes again and
// put on the canvas, as rectangles of those tiles; the first frame and a
// repaint put the whole frame, and so does a frame that changed so much
// that its parts would cost more than the whole.
class CanvasPresenters final : public Presenters {
public:
    explicit CanvasPresenters(PageCanvas& canvas) : canvas_(canvas) {}
    // Null for a placement without pixels.
    std::unique_ptr<Presenter> open(WindowHandle window, const ScreenRect& area) override;

private:
    PageCanvas& canvas_;
};

class CanvasPresenter final : public Presenter {
public:
    CanvasPresenter(PageCanvas& canvas, int32_t width, int32_t height);
    FrameStart begin_frame(FrameCanvas& frame) override;
    void draw_text(int32_t x, int32_t y, const char* text, Colour colour) override;
    FrameShown show() override;
    FrameShown show_again() override;

private:
    struct Text {
        int32_t x;
        int32_t y;
        std::string text;
        Colour colour;
    };
    PageCanvas& canvas_;
    PixelCanvas drawing_;
    const int32_t width_;
    const int32_t height_;
    std::vector<uint32_t> pixels_;  // 0x00RRGGBB, the frame being drawn
    std::vector<uint8_t> shown_;    // the canvas's bytes of the last frame shown
    ChangedTiles changes_;          // what the frame being drawn and the one before painted
    TileMarks unshown_;             // what frames begun and not shown changed
    std::vector<Text> texts_;       // of the frame being drawn
    std::vector<Text> shown_texts_;
    std::vector<ScreenRect> parts_;       // of the frame being shown: its changed tiles as rectangles
    std::vector<uint8_t> packed_;         // their bytes, one after another
    std::vector<std::size_t> parts_above_, parts_here_;  // indices of the rectangles ending at a tile row, and those of the row
    bool begun_ = false;  // a frame has begun since the last was shown
    bool any_shown_ = false;
};
