#include "web/canvas_presenter.h"

#include <algorithm>

void rgba_of_xrgb(const uint32_t* xrgb, std::size_t count, uint8_t* rgba) {
    for (std::size_t i = 0; i < count; ++i) {
        const uint32_t pixel = xrgb[i];
        rgba[4 * i] = static_cast<uint8_t>(pixel >> 16);
        rgba[4 * i + 1] = static_cast<uint8_t>(pixel >> 8);
        rgba[4 * i + 2] = static_cast<uint8_t>(pixel);
        rgba[4 * i + 3] = 255;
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
      shown_(pixels_.size() * 4) {}

FrameStart CanvasPresenter::begin_frame(FrameCanvas& frame) {
    std::fill(pixels_.begin(), pixels_.end(), 0u);
    texts_.clear();
    drawing_.set_target(pixels_.data(), width_, height_, static_cast<std::size_t>(width_));
    frame = FrameCanvas{&drawing_, width_, height_};
    return FrameStart::drawing;
}

void CanvasPresenter::draw_text(int32_t x, int32_t y, const char* text, Colour colour) {
    texts_.push_back(Text{x, y, text, colour});
}

FrameShown CanvasPresenter::show() {
    rgba_of_xrgb(pixels_.data(), pixels_.size(), shown_.data());
    shown_texts_.swap(texts_);
    any_shown_ = true;
    return show_again();
}

FrameShown CanvasPresenter::show_again() {
    if (!any_shown_) return FrameShown::not_now;
    canvas_.put_pixels(shown_.data(), width_, height_);
    for (const Text& text : shown_texts_) canvas_.put_text(text.x, text.y, text.text, text.colour);
    return FrameShown::shown;
}
