#include "web/canvas_presenter.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Beyond this many rectangles, or half the frame's pixels, a frame is put
// whole: a put's own cost then outweighs the pixels it leaves out.
constexpr std::size_t kMostParts = 256;

}  // namespace

void rgba_of_xrgb(const uint32_t* xrgb, std::size_t count, uint8_t* rgba) {
    if constexpr (std::endian::native == std::endian::little) {
        // Each pixel as one word whose bytes in memory are red, green, blue,
        // 255: a loop the compilers turn into vector instructions.
        for (std::size_t i = 0; i < count; ++i) {
            const uint32_t pixel = xrgb[i];
            const uint32_t word = 0xFF000000u | ((pixel & 0xFFu) << 16) | (pixel & 0xFF00u) | ((pixel >> 16) & 0xFFu);
            std::memcpy(rgba + 4 * i, &word, 4);
        }
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            const uint32_t pixel = xrgb[i];
            rgba[4 * i] = static_cast<uint8_t>(pixel >> 16);
            rgba[4 * i + 1] = static_cast<uint8_t>(pixel >> 8);
            rgba[4 * i + 2] = static_cast<uint8_t>(pixel);
            rgba[4 * i + 3] = 255;
        }
    }
}

std::unique_ptr<Presenter> CanvasPresenters::open(WindowHandle, const ScreenRect& area) {
    const int32_t width = area.right - area.left;
    const int32_t height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return nullptr;
    return std::make_unique<CanvasPresenter>(canvas_, width, height);
}

CanvasPresenter::CanvasPresenter(PageCanvas& canvas, int32_t width, int32_t height)
    : canvas_(canvas),
      width_(width),
      height_(height),
      pixels_(static_cast<std::size_t>(width) * height),
      shown_(pixels_.size() * 4) {
    drawing_.set_target(pixels_.data(), width_, height_, static_cast<std::size_t>(width_));
    changes_.resize(width_, height_);
    unshown_.resize(width_, height_);
}

FrameStart CanvasPresenter::begin_frame(FrameCanvas& frame) {
    if (begun_) {
        // The frame before was never shown: its clear is done now, and what
        // it and the frame before it painted is still to be shown.
        drawing_.prepare_pixels();
        unshown_.take_in(changes_.changed());
    }
    changes_.begin_frame();
    drawing_.track(&changes_.painted(), &changes_.painted_before());
    texts_.clear();
    begun_ = true;
    frame = FrameCanvas{&drawing_, width_, height_};
    return FrameStart::drawing;
}

void CanvasPresenter::draw_text(int32_t x, int32_t y, const char* text, Colour colour) {
    texts_.push_back(Text{x, y, text, colour});
}

FrameShown CanvasPresenter::show() {
    // Outside the tiles where a frame since the last shown painted, both are
    // black: their bytes stand, and so does the canvas. The runs of those
    // tiles, row by row, become rectangles: a run under one of the same
    // columns in the row of tiles above extends it.
    drawing_.prepare_pixels();
    unshown_.take_in(changes_.changed());
    parts_.clear();
    parts_here_.clear();
    int64_t parts_pixels = 0;
    std::size_t next_above = 0;
    unshown_.for_each_run([&](const ScreenRect& run) {
        for (int32_t row = run.top; row < run.bottom; ++row) {
            const std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) +
                                   static_cast<std::size_t>(run.left);
            rgba_of_xrgb(pixels_.data() + at, static_cast<std::size_t>(run.right - run.left), shown_.data() + 4 * at);
        }
        parts_pixels += int64_t{run.right - run.left} * (run.bottom - run.top);
        // The rectangles ending on the row above, like the runs, go left to right.
        if (parts_here_.empty() || parts_[parts_here_.back()].bottom != run.bottom) {
            parts_above_.swap(parts_here_);
            parts_here_.clear();
            next_above = 0;
        }
        while (next_above < parts_above_.size() && parts_[parts_above_[next_above]].left < run.left) ++next_above;
        if (next_above < parts_above_.size()) {
            ScreenRect& above = parts_[parts_above_[next_above]];
            if (above.left == run.left && above.right == run.right && above.bottom == run.top) {
                above.bottom = run.bottom;
                parts_here_.push_back(parts_above_[next_above++]);
                return;
            }
        }
        parts_here_.push_back(parts_.size());
        parts_.push_back(run);
    });
    unshown_.clear();
    begun_ = false;
    shown_texts_.swap(texts_);
    const bool whole = !any_shown_ || parts_.size() > kMostParts ||
                       2 * parts_pixels > int64_t{width_} * int64_t{height_};
    any_shown_ = true;
    if (whole) return show_again();
    packed_.resize(static_cast<std::size_t>(parts_pixels) * 4);
    uint8_t* out = packed_.data();
    for (const ScreenRect& part : parts_) {
        const std::size_t row_bytes = static_cast<std::size_t>(part.right - part.left) * 4;
        for (int32_t row = part.top; row < part.bottom; ++row) {
            const std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) +
                                   static_cast<std::size_t>(part.left);
            std::copy_n(shown_.data() + 4 * at, row_bytes, out);
            out += row_bytes;
        }
    }
    canvas_.put_parts(shown_.data(), width_, height_, parts_.data(), parts_.size(), packed_.data());
    for (const Text& text : shown_texts_) canvas_.put_text(text.x, text.y, text.text, text.colour);
    return FrameShown::shown;
}

FrameShown CanvasPresenter::show_again() {
    if (!any_shown_) return FrameShown::not_now;
    canvas_.put_pixels(shown_.data(), width_, height_);
    for (const Text& text : shown_texts_) canvas_.put_text(text.x, text.y, text.text, text.colour);
    return FrameShown::shown;
}
