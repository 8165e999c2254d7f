#pragma once
// Fakes of the engine's platform services that record calls, count the
// objects alive and inject faults. Every method takes the fake's own mutex,
// so tests may read the counters while a render thread runs.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine_services.h"

namespace pd_test {

class FakeDisplay : public DisplayServices {
public:
    // Faults.
    bool fail_direct_draw = false;
    bool fail_primary = false;
    bool fail_clipper = false;
    bool fail_set_clipper = false;
    bool fail_video_memory = false;
    bool fail_system_memory = false;
    DisplayResult blit_copy_result = kDisplayOk;  // returned by every copy
    DisplayResult back_lost = kDisplayOk;          // is_lost of surfaces
    DisplayResult get_dc_result = kDisplayOk;

    // Records.
    int live_objects() const { std::lock_guard<std::mutex> g(m_); return live_; }
    int copies() const { std::lock_guard<std::mutex> g(m_); return copies_; }
    int fills() const { std::lock_guard<std::mutex> g(m_); return fills_; }
    int dcs_out() const { std::lock_guard<std::mutex> g(m_); return dcs_out_; }
    int created() const { std::lock_guard<std::mutex> g(m_); return created_; }
    std::vector<uint32_t> offscreen_caps() const { std::lock_guard<std::mutex> g(m_); return caps_; }
    uint32_t offscreen_width() const { std::lock_guard<std::mutex> g(m_); return width_; }
    uint32_t offscreen_height() const { std::lock_guard<std::mutex> g(m_); return height_; }

    DisplayResult create_direct_draw(DirectDrawHandle& out) override { return make(out, fail_direct_draw); }
    void set_cooperative_level(DirectDrawHandle, WindowHandle) override {}
    DisplayResult create_primary_surface(DirectDrawHandle, SurfaceHandle& out) override { return make(out, fail_primary); }
    DisplayResult create_offscreen_surface(DirectDrawHandle, uint32_t width, uint32_t height, uint32_t caps,
                                           SurfaceHandle& out) override {
        {
            std::lock_guard<std::mutex> g(m_);
            caps_.push_back(caps);
            width_ = width;
            height_ = height;
        }
        return make(out, caps == kCapsVideoMemory ? fail_video_memory : fail_system_memory);
    }
    DisplayResult create_clipper(DirectDrawHandle, ClipperHandle& out) override { return make(out, fail_clipper); }
    DisplayResult set_clipper(SurfaceHandle, ClipperHandle) override { return fail_set_clipper ? 1u : kDisplayOk; }
    void set_clipper_window(ClipperHandle, WindowHandle) override {}
    DisplayResult blit_copy(SurfaceHandle, const ScreenRect&, SurfaceHandle, const ScreenRect&) override {
        std::lock_guard<std::mutex> g(m_);
        ++copies_;
        return blit_copy_result;
    }
    DisplayResult blit_fill(SurfaceHandle, const ScreenRect&, uint32_t) override {
        std::lock_guard<std::mutex> g(m_);
        ++fills_;
        return kDisplayOk;
    }
    DisplayResult is_lost(SurfaceHandle) override { return back_lost; }
    DisplayResult restore(SurfaceHandle) override { return kDisplayOk; }
    DisplayResult get_dc(SurfaceHandle, DeviceContext& out) override {
        if (get_dc_result != kDisplayOk) return get_dc_result;
        std::lock_guard<std::mutex> g(m_);
        ++dcs_out_;
        out = 7;
        return kDisplayOk;
    }
    void release_dc(SurfaceHandle, DeviceContext) override {
        std::lock_guard<std::mutex> g(m_);
        --dcs_out_;
    }
    void release_surface(SurfaceHandle) override { release(); }
    void release_clipper(ClipperHandle) override { release(); }
    void release_direct_draw(DirectDrawHandle) override { release(); }

private:
    DisplayResult make(std::uintptr_t& out, bool fail) {
        std::lock_guard<std::mutex> g(m_);
        if (fail) return 0x88760001u;
        ++live_;
        ++created_;
        out = static_cast<std::uintptr_t>(1000 + created_);
        return kDisplayOk;
    }
    void release() {
        std::lock_guard<std::mutex> g(m_);
        --live_;
    }

    mutable std::mutex m_;
    int live_ = 0, created_ = 0, copies_ = 0, fills_ = 0, dcs_out_ = 0;
    std::vector<uint32_t> caps_;
    uint32_t width_ = 0, height_ = 0;
};

class CountingCanvas : public DotCanvas {
public:
    void select_pen(PenHandle) override {}
    void move_to(int32_t, int32_t) override {}
    void line_to(int32_t, int32_t) override { dots.fetch_add(1); }
    std::atomic<int> dots{0};
};

class FakeWindows : public WindowServices {
public:
    bool fail_window = false;
    bool fail_client_rect = false;

    WindowHandle create_run_windows(SaverEngine&, WindowHandle parent, const ScreenRect& placement) override {
        std::lock_guard<std::mutex> g(m_);
        last_parent_ = parent;
        rect_ = placement;
        ++windows_made_;
        return fail_window ? 0 : 500 + windows_made_;
    }
    void destroy_window(WindowHandle window) override {
        std::lock_guard<std::mutex> g(m_);
        destroyed_.push_back(window);
    }
    void post_render_closed() override {
        std::lock_guard<std::mutex> g(m_);
        ++posted_;
    }
    ScreenRect primary_screen() override { return ScreenRect{0, 0, 1152, 864}; }
    bool window_rect(WindowHandle window, ScreenRect& out) override {
        std::lock_guard<std::mutex> g(m_);
        out = rect_;
        return window != 0;
    }
    bool client_rect(WindowHandle window, ScreenRect& out) override {
        std::lock_guard<std::mutex> g(m_);
        out = ScreenRect{0, 0, rect_.right - rect_.left, rect_.bottom - rect_.top};
        return window != 0 && !fail_client_rect;
    }
    DotCanvas& canvas_for(DeviceContext) override { return canvas; }
    void draw_text(DeviceContext, int32_t x, int32_t y, const char* text, uint32_t colour) override {
        std::lock_guard<std::mutex> g(m_);
        texts_.push_back(text);
        text_x_ = x;
        text_y_ = y;
        text_colour_ = colour;
    }

    std::vector<WindowHandle> destroyed() const { std::lock_guard<std::mutex> g(m_); return destroyed_; }
    int posted() const { std::lock_guard<std::mutex> g(m_); return posted_; }
    std::vector<std::string> texts() const { std::lock_guard<std::mutex> g(m_); return texts_; }
    int32_t text_x() const { std::lock_guard<std::mutex> g(m_); return text_x_; }
    int32_t text_y() const { std::lock_guard<std::mutex> g(m_); return text_y_; }
    uint32_t text_colour() const { std::lock_guard<std::mutex> g(m_); return text_colour_; }

    CountingCanvas canvas;

private:
    mutable std::mutex m_;
    WindowHandle last_parent_ = 0;
    ScreenRect rect_;
    int windows_made_ = 0, posted_ = 0;
    std::vector<WindowHandle> destroyed_;
    std::vector<std::string> texts_;
    int32_t text_x_ = 0, text_y_ = 0;
    uint32_t text_colour_ = 0;
};

// A counter that advances by a fixed step on every reading (or runs
// backwards, or stands still), at 1,000,000 ticks per second.
class FakeClock : public CounterClock {
public:
    std::atomic<int64_t> step{16667};  // about 1/60 s per reading
    int64_t frequency() override { return 1000000; }
    int64_t counter() override { return now_.fetch_add(step.load()) + step.load(); }

private:
    std::atomic<int64_t> now_{1000000000};
};

class NullPens : public PenMaker {
public:
    PenHandle create_pen(int32_t, Colour) override { return 1 + made_++; }
    void delete_pen(PenHandle) override {}

private:
    std::uintptr_t made_ = 0;
};

struct FakePlatform {
    FakeDisplay display;
    FakeWindows windows;
    FakeClock clock;
    NullPens pens;
    EnginePlatform services{display, windows, clock, pens};
};

}  // namespace pd_test
