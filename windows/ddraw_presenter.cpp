#include "windows/ddraw_presenter.h"

#include <new>

#include "windows/gdi_drawing.h"

namespace {

// A blit that keeps reporting "still drawing" or a lost surface is given up
// after this many attempts, so that the lock is never held without end.
constexpr int kBlitAttempts = 64;

class DirectDrawPresenter final : public Presenter {
public:
    DirectDrawPresenter(DirectDrawApi& api, WindowHandle window, const ScreenRect& area)
        : api_(api), window_(window), area_(area), canvas_(api) {}
    ~DirectDrawPresenter() override;
    DirectDrawPresenter(const DirectDrawPresenter&) = delete;
    DirectDrawPresenter& operator=(const DirectDrawPresenter&) = delete;

    bool set_up();

    std::unique_ptr<KeptRamp> keep_ramp(const DotRamp& ramp, std::unique_ptr<KeptRamp> kept) override;
    FrameStart begin_frame(FrameCanvas& frame) override;
    void draw_text(int32_t x, int32_t y, const char* text, Colour colour) override;
    FrameShown show() override;
    FrameShown show_again() override { return copy_to_window(); }

private:
    void create_back_surface();
    FrameShown copy_to_window();
    DirectDrawResult blit_with_retries(const ScreenRect& dest, const ScreenRect& source);

    DirectDrawApi& api_;
    const WindowHandle window_;
    const ScreenRect area_;
    DirectDrawHandle direct_draw_ = 0;
    SurfaceHandle primary_ = 0;
    ClipperHandle clipper_ = 0;
    SurfaceHandle back_ = 0;
    DeviceContext dc_ = 0;  // the frame's, from its beginning until it is shown
    GdiDotCanvas canvas_;
    const GdiRampPens* pens_ = nullptr;  // the run's field's, kept by its engine beyond the run
};

bool DirectDrawPresenter::set_up() {
    if (api_.create_direct_draw(direct_draw_) != kDirectDrawOk) {
        direct_draw_ = 0;
        return false;
    }
    api_.set_cooperative_level(direct_draw_, window_);
    if (api_.create_primary_surface(direct_draw_, primary_) != kDirectDrawOk) {
        primary_ = 0;
        return false;
    }
    if (api_.create_clipper(direct_draw_, clipper_) != kDirectDrawOk) {
        clipper_ = 0;
        return false;
    }
    if (api_.set_clipper(primary_, clipper_) != kDirectDrawOk) return false;
    api_.set_clipper_window(clipper_, window_);
    create_back_surface();
    return true;
}

void DirectDrawPresenter::create_back_surface() {
    const uint32_t width = rounded_up_to_4(area_.right - area_.left);
    const uint32_t height = rounded_up_to_4(area_.bottom - area_.top);
    back_ = 0;
    if (api_.create_offscreen_surface(direct_draw_, width, height, kCapsVideoMemory, back_) == kDirectDrawOk) return;
    back_ = 0;
    if (api_.create_offscreen_surface(direct_draw_, width, height, kCapsSystemMemory, back_) != kDirectDrawOk)
        back_ = 0;
}

DirectDrawPresenter::~DirectDrawPresenter() {
    if (direct_draw_ == 0) return;
    if (primary_ != 0) api_.release_surface(primary_);
    if (clipper_ != 0) api_.release_clipper(clipper_);
    if (back_ != 0) {
        if (dc_ != 0) api_.release_dc(back_, dc_);
        api_.release_surface(back_);
    }
    api_.release_direct_draw(direct_draw_);
}

std::unique_ptr<KeptRamp> DirectDrawPresenter::keep_ramp(const DotRamp& ramp, std::unique_ptr<KeptRamp> kept) {
    // The pens of the field's last ramp are deleted before those of this one are made.
    kept.reset();
    auto pens = std::unique_ptr<GdiRampPens>(new (std::nothrow) GdiRampPens(api_, ramp));
    pens_ = pens.get();
    return pens;
}

FrameStart DirectDrawPresenter::begin_frame(FrameCanvas& frame) {
    if (back_ == 0) return FrameStart::cannot_draw;
    if (api_.is_lost(back_) == kSurfaceLost) api_.restore(back_);
    ScreenRect client;
    if (!api_.client_rect(window_, client)) client = ScreenRect{};
    api_.blit_fill(back_, client, 0);

    DeviceContext dc = 0;
    DirectDrawResult got = api_.get_dc(back_, dc);
    if (got == kSurfaceLost) {
        api_.restore(back_);
        got = api_.get_dc(back_, dc);
    }
    if (got != kDirectDrawOk || dc == 0) return FrameStart::not_now;
    dc_ = dc;
    // The client area starts at 0,0, and so does the back surface.
    canvas_.bind(dc, pens_);
    frame.canvas = &canvas_;
    frame.width = client.right - client.left;
    frame.height = client.bottom - client.top;
    return FrameStart::drawing;
}

void DirectDrawPresenter::draw_text(int32_t x, int32_t y, const char* text, Colour colour) {
    api_.draw_text(dc_, x, y, text, colour);
}


DirectDrawResult DirectDrawPresenter::blit_with_retries(const ScreenRect& dest, const ScreenRect& source) {
    DirectDrawResult result = kDirectDrawOk;
    for (int attempt = 0; attempt < kBlitAttempts; ++attempt) {
        result = api_.blit_copy(primary_, dest, back_, source);
        if (result == kStillDrawing) continue;
        if (result != kSurfaceLost) return result;
        // Either surface may have been lost; restore both before the next try.
        api_.restore(primary_);
        if (api_.is_lost(back_) == kSurfaceLost) api_.restore(back_);
    }
    return result;
}

FrameShown DirectDrawPresenter::show() {
    // The frame's drawing is done with its device context.
    if (dc_ != 0) {
        api_.release_dc(back_, dc_);
        dc_ = 0;
    }
    return copy_to_window();
}

FrameShown DirectDrawPresenter::copy_to_window() {
    if (back_ == 0 || primary_ == 0) return FrameShown::cannot_show;
    ScreenRect dest;
    if (!api_.window_rect(window_, dest)) return FrameShown::not_now;
    const ScreenRect source{0, 0, dest.right - dest.left, dest.bottom - dest.top};
    return blit_with_retries(dest, source) == kDirectDrawOk ? FrameShown::shown : FrameShown::not_now;
}

}  // namespace

std::unique_ptr<Presenter> DirectDrawPresenters::open(WindowHandle window, const ScreenRect& area) {
    auto presenter = std::make_unique<DirectDrawPresenter>(api_, window, area);
    // A set-up that fails part way releases what it made with the presenter.
    if (!presenter->set_up()) return nullptr;
    return presenter;
}
