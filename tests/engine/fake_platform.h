#pragma once
// Fakes of the engine's platform, with the Windows presenter over a fake
// DirectDraw beneath it, that record calls, count the objects alive and
// inject faults. Every method takes the fake's own mutex
// and every fault switch is atomic, so tests may flip faults and read the
// counters while a render thread runs.
//
// The fakes tell the test's own thread (the engine's main thread) from the
// render thread by the thread that constructed them.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine_platform.h"
#include "engine/saver_engine.h"
#include "windows/ddraw_api.h"
#include "windows/ddraw_presenter.h"

namespace pd_test {

// GDI's pens: counts those made and deleted, and every deletion or
// selection of a pen that is not alive.
class CountingPens {
public:
    std::atomic<bool> fail{false};  // create_pen makes nothing and returns 0

    PenHandle create_pen(int32_t, Colour) {
        std::lock_guard<std::mutex> g(m_);
        if (fail) return 0;
        ++created_;
        const PenHandle pen = next_++;
        live_.insert(pen);
        return pen;
    }
    void delete_pen(PenHandle pen) {
        std::lock_guard<std::mutex> g(m_);
        if (live_.erase(pen) == 0)
            ++misuses_;
        else
            ++deleted_;
    }
    // A pen selected into a device context: only a live one may be.
    void check_selected(PenHandle pen) {
        std::lock_guard<std::mutex> g(m_);
        if (live_.count(pen) == 0) ++misuses_;
    }

    int created() const { std::lock_guard<std::mutex> g(m_); return created_; }
    int deleted() const { std::lock_guard<std::mutex> g(m_); return deleted_; }
    int live() const { std::lock_guard<std::mutex> g(m_); return static_cast<int>(live_.size()); }
    int misuses() const { std::lock_guard<std::mutex> g(m_); return misuses_; }

private:
    mutable std::mutex m_;
    PenHandle next_ = 1;
    std::set<PenHandle> live_;
    int created_ = 0, deleted_ = 0, misuses_ = 0;
};

class FakeWindows;

// DirectDraw: every object made is tracked by kind, with the DirectDraw
// object it came from and whether its memory is lost. A call that names an
// object that is not alive or of the wrong kind, a DirectDraw object
// released before its surfaces and clipper, or a device context released
// twice or never obtained, counts as a misuse.
class FakeDisplay : public DirectDrawApi {
public:
    enum class Kind { direct_draw, primary, offscreen, clipper };

    // Set-up faults: the creation fails and makes nothing.
    std::atomic<bool> fail_direct_draw{false};
    std::atomic<bool> fail_primary{false};
    std::atomic<bool> fail_clipper{false};
    std::atomic<bool> fail_set_clipper{false};
    std::atomic<bool> fail_video_memory{false};
    std::atomic<bool> fail_system_memory{false};

    // Standing faults: when not kDirectDrawOk, every copy, every is_lost and
    // every get_dc returns this, whatever the surfaces' state.
    std::atomic<DirectDrawResult> blit_copy_result{kDirectDrawOk};
    std::atomic<DirectDrawResult> back_lost{kDirectDrawOk};
    std::atomic<DirectDrawResult> get_dc_result{kDirectDrawOk};

    // Modelled faults.
    std::atomic<int> still_drawing_next{0};            // so many next copies report "still drawing"
    std::atomic<bool> restore_fails{false};            // restore leaves a lost surface lost
    std::atomic<bool> lose_back_after_compose{false};  // releasing the frame's DC loses the back surface
    // When set before a run starts: the clearing fills made while it reads
    // true are counted, that is the frames composed after a stop request.
    const std::atomic<bool>* stop_flag = nullptr;
    // Every live surface of that kind loses its memory until restored.
    void lose(Kind kind) {
        std::lock_guard<std::mutex> g(m_);
        for (auto& [handle, object] : objects_)
            if (object.kind == kind) object.lost = true;
    }

    // Records.
    int live_objects() const { std::lock_guard<std::mutex> g(m_); return static_cast<int>(objects_.size()); }
    int live(Kind kind) const {
        std::lock_guard<std::mutex> g(m_);
        return static_cast<int>(std::count_if(objects_.begin(), objects_.end(),
                                              [kind](const auto& entry) { return entry.second.kind == kind; }));
    }
    int created() const { std::lock_guard<std::mutex> g(m_); return created_; }
    int released() const { std::lock_guard<std::mutex> g(m_); return released_; }
    int misuses() const { std::lock_guard<std::mutex> g(m_); return misuses_; }
    int copies() const { std::lock_guard<std::mutex> g(m_); return copies_; }   // every copy attempt
    int shown() const { std::lock_guard<std::mutex> g(m_); return shown_; }     // copies that succeeded
    int fills() const { std::lock_guard<std::mutex> g(m_); return fills_; }
    int fills_after_stop() const { std::lock_guard<std::mutex> g(m_); return fills_after_stop_; }
    int dcs_out() const { std::lock_guard<std::mutex> g(m_); return static_cast<int>(dcs_.size()); }
    int dcs_obtained() const { std::lock_guard<std::mutex> g(m_); return dcs_obtained_; }
    int dcs_released() const { std::lock_guard<std::mutex> g(m_); return dcs_released_; }
    // The most copy attempts the render thread made between two clearing
    // fills, that is within one frame.
    int most_tries_per_frame() const { std::lock_guard<std::mutex> g(m_); return most_frame_tries_; }
    // Copy attempts made on the test's own thread (the paint handling).
    int paint_tries() const { std::lock_guard<std::mutex> g(m_); return paint_tries_; }
    std::vector<uint32_t> offscreen_caps() const { std::lock_guard<std::mutex> g(m_); return caps_; }
    uint32_t offscreen_width() const { std::lock_guard<std::mutex> g(m_); return width_; }
    uint32_t offscreen_height() const { std::lock_guard<std::mutex> g(m_); return height_; }

    bool dc_live(DeviceContext dc) const { std::lock_guard<std::mutex> g(m_); return dcs_.count(dc) != 0; }
    void note_misuse() { std::lock_guard<std::mutex> g(m_); ++misuses_; }

    DirectDrawResult create_direct_draw(DirectDrawHandle& out) override {
        std::lock_guard<std::mutex> g(m_);
        return make(out, Kind::direct_draw, 0, fail_direct_draw);
    }
    void set_cooperative_level(DirectDrawHandle direct_draw, WindowHandle) override {
        std::lock_guard<std::mutex> g(m_);
        check(direct_draw, Kind::direct_draw);
    }
    DirectDrawResult create_primary_surface(DirectDrawHandle direct_draw, SurfaceHandle& out) override {
        std::lock_guard<std::mutex> g(m_);
        check(direct_draw, Kind::direct_draw);
        return make(out, Kind::primary, direct_draw, fail_primary);
    }
    DirectDrawResult create_offscreen_surface(DirectDrawHandle direct_draw, uint32_t width, uint32_t height,
                                           uint32_t caps, SurfaceHandle& out) override {
        std::lock_guard<std::mutex> g(m_);
        check(direct_draw, Kind::direct_draw);
        caps_.push_back(caps);
        width_ = width;
        height_ = height;
        return make(out, Kind::offscreen, direct_draw,
                    caps == kCapsVideoMemory ? fail_video_memory.load() : fail_system_memory.load());
    }
    DirectDrawResult create_clipper(DirectDrawHandle direct_draw, ClipperHandle& out) override {
        std::lock_guard<std::mutex> g(m_);
        check(direct_draw, Kind::direct_draw);
        return make(out, Kind::clipper, direct_draw, fail_clipper);
    }
    DirectDrawResult set_clipper(SurfaceHandle surface, ClipperHandle clipper) override {
        std::lock_guard<std::mutex> g(m_);
        check(surface, Kind::primary);
        check(clipper, Kind::clipper);
        return fail_set_clipper ? 0x88760001u : kDirectDrawOk;
    }
    void set_clipper_window(ClipperHandle clipper, WindowHandle) override {
        std::lock_guard<std::mutex> g(m_);
        check(clipper, Kind::clipper);
    }
    DirectDrawResult blit_copy(SurfaceHandle dest, const ScreenRect&, SurfaceHandle source,
                            const ScreenRect&) override {
        std::lock_guard<std::mutex> g(m_);
        const bool dest_ok = check(dest, Kind::primary);
        const bool source_ok = check(source, Kind::offscreen);
        ++copies_;
        if (on_test_thread()) {
            ++paint_tries_;
        } else {
            ++frame_tries_;
            most_frame_tries_ = std::max(most_frame_tries_, frame_tries_);
        }
        if (blit_copy_result != kDirectDrawOk) return blit_copy_result;
        if (still_drawing_next.load() > 0) {
            still_drawing_next.fetch_sub(1);
            return kStillDrawing;
        }
        if (!dest_ok || !source_ok || objects_.at(dest).lost || objects_.at(source).lost) return kSurfaceLost;
        ++shown_;
        return kDirectDrawOk;
    }
    DirectDrawResult blit_fill(SurfaceHandle dest, const ScreenRect&, uint32_t) override {
        std::lock_guard<std::mutex> g(m_);
        if (!on_test_thread()) frame_tries_ = 0;
        ++fills_;
        if (stop_flag != nullptr && stop_flag->load()) ++fills_after_stop_;
        if (!check(dest, Kind::offscreen)) return 0x88760001u;
        return objects_.at(dest).lost ? kSurfaceLost : kDirectDrawOk;
    }
    DirectDrawResult is_lost(SurfaceHandle surface) override {
        std::lock_guard<std::mutex> g(m_);
        const bool ok = check_surface(surface);
        if (back_lost != kDirectDrawOk) return back_lost;
        return ok && objects_.at(surface).lost ? kSurfaceLost : kDirectDrawOk;
    }
    DirectDrawResult restore(SurfaceHandle surface) override {
        std::lock_guard<std::mutex> g(m_);
        if (!check_surface(surface) || restore_fails) return 0x88760001u;
        objects_.at(surface).lost = false;
        return kDirectDrawOk;
    }
    DirectDrawResult get_dc(SurfaceHandle surface, DeviceContext& out) override {
        std::lock_guard<std::mutex> g(m_);
        if (!check(surface, Kind::offscreen)) return 0x88760001u;
        if (get_dc_result != kDirectDrawOk) return get_dc_result;
        if (objects_.at(surface).lost) return kSurfaceLost;
        out = next_dc_++;
        dcs_.insert(out);
        ++dcs_obtained_;
        return kDirectDrawOk;
    }
    void release_dc(SurfaceHandle surface, DeviceContext dc) override {
        std::lock_guard<std::mutex> g(m_);
        const bool ok = check(surface, Kind::offscreen);
        if (dcs_.erase(dc) == 0) {
            ++misuses_;
            return;
        }
        ++dcs_released_;
        if (ok && lose_back_after_compose) objects_.at(surface).lost = true;
    }
    void release_surface(SurfaceHandle surface) override {
        std::lock_guard<std::mutex> g(m_);
        if (check_surface(surface)) release(surface);
    }
    void release_clipper(ClipperHandle clipper) override {
        std::lock_guard<std::mutex> g(m_);
        if (check(clipper, Kind::clipper)) release(clipper);
    }
    void release_direct_draw(DirectDrawHandle direct_draw) override {
        std::lock_guard<std::mutex> g(m_);
        if (!check(direct_draw, Kind::direct_draw)) return;
        for (const auto& [handle, object] : objects_)
            if (object.parent == direct_draw) ++misuses_;  // a surface or clipper outlives its DirectDraw
        release(direct_draw);
    }

    // GDI's pens, as the fake pens have them.
    PenHandle create_pen(int32_t width, Colour colour) override {
        return pens != nullptr ? pens->create_pen(width, colour) : 0;
    }
    void delete_pen(PenHandle pen) override {
        if (pens != nullptr) pens->delete_pen(pen);
    }

    // The render window's rectangles and its GDI drawing, as the fake
    // windows have them.
    bool window_rect(WindowHandle window, ScreenRect& out) override;
    bool client_rect(WindowHandle window, ScreenRect& out) override;
    void select_pen(DeviceContext dc, PenHandle pen) override;
    void move_to(DeviceContext dc, int32_t x, int32_t y) override;
    void line_to(DeviceContext dc, int32_t x, int32_t y) override;
    void draw_text(DeviceContext dc, int32_t x, int32_t y, const char* text, Colour colour) override;

    FakeWindows* windows = nullptr;
    CountingPens* pens = nullptr;

private:
    struct Object {
        Kind kind;
        std::uintptr_t parent;  // the DirectDraw object it was made from; 0 for that object itself
        bool lost;
    };

    bool on_test_thread() const { return std::this_thread::get_id() == test_thread_; }

    // With m_ held: true when handle is a live object of that kind.
    bool check(std::uintptr_t handle, Kind kind) {
        const auto found = objects_.find(handle);
        if (found != objects_.end() && found->second.kind == kind) return true;
        ++misuses_;
        return false;
    }
    bool check_surface(SurfaceHandle surface) {
        const auto found = objects_.find(surface);
        if (found != objects_.end() && (found->second.kind == Kind::primary || found->second.kind == Kind::offscreen))
            return true;
        ++misuses_;
        return false;
    }
    DirectDrawResult make(std::uintptr_t& out, Kind kind, std::uintptr_t parent, bool fail) {
        if (fail) return 0x88760001u;
        ++created_;
        out = next_handle_++;
        objects_.insert_or_assign(out, Object{kind, parent, false});
        return kDirectDrawOk;
    }
    void release(std::uintptr_t handle) {
        objects_.erase(handle);
        ++released_;
    }

    const std::thread::id test_thread_ = std::this_thread::get_id();
    mutable std::mutex m_;
    std::map<std::uintptr_t, Object> objects_;
    std::set<DeviceContext> dcs_;
    std::uintptr_t next_handle_ = 1001;
    DeviceContext next_dc_ = 70001;
    int created_ = 0, released_ = 0, misuses_ = 0;
    int copies_ = 0, shown_ = 0, fills_ = 0, fills_after_stop_ = 0, dcs_obtained_ = 0, dcs_released_ = 0;
    int frame_tries_ = 0, most_frame_tries_ = 0, paint_tries_ = 0;
    std::vector<uint32_t> caps_;
    uint32_t width_ = 0, height_ = 0;
};

// GDI's drawing of dots into a device context: counts the dots drawn (each
// ends with its line); a pen selected that is not alive is a misuse.
class CountingCanvas {
public:
    void select_pen(PenHandle pen) {
        if (pens != nullptr) pens->check_selected(pen);
    }
    void move_to(int32_t, int32_t) {}
    void line_to(int32_t, int32_t) { dots.fetch_add(1); }
    std::atomic<int> dots{0};
    CountingPens* pens = nullptr;
};

// The run's window: made and closed, with its destruction handled as the
// render window's WM_DESTROY does: a window closed by anyone but its engine
// (window_gone true) counts as posted to the main loop.
class FakeWindows : public RunWindows {
public:
    std::atomic<bool> fail_window{false};
    std::atomic<bool> fail_client_rect{false};

    WindowHandle open_run_window(SaverEngine& engine, WindowHandle parent, const ScreenRect& placement) override {
        std::lock_guard<std::mutex> g(m_);
        last_parent_ = parent;
        rect_ = placement;
        engine_ = &engine;
        ++windows_made_;
        return fail_window ? 0 : 500 + windows_made_;
    }
    void close_run_window(WindowHandle window) override {
        SaverEngine* engine = nullptr;
        {
            std::lock_guard<std::mutex> g(m_);
            destroyed_.push_back(window);
            engine = engine_;
        }
        destroyed_from_outside(engine);
    }
    // The window destroyed by someone else (a host closing its preview).
    void destroyed_from_outside(SaverEngine* engine) {
        if (engine == nullptr || !engine->window_gone()) return;
        std::lock_guard<std::mutex> g(m_);
        ++posted_;
    }
    ScreenRect primary_screen() override { return ScreenRect{0, 0, 1152, 864}; }

    // What the display beneath the presenter asks of the window.
    bool window_rect(WindowHandle window, ScreenRect& out) {
        std::lock_guard<std::mutex> g(m_);
        out = rect_;
        return window != 0;
    }
    bool client_rect(WindowHandle window, ScreenRect& out) {
        std::lock_guard<std::mutex> g(m_);
        out = ScreenRect{0, 0, rect_.right - rect_.left, rect_.bottom - rect_.top};
        return window != 0 && !fail_client_rect;
    }
    // Drawing goes only into a device context that is out and not yet released.
    CountingCanvas& canvas_for(DeviceContext dc) {
        if (display != nullptr && !display->dc_live(dc)) display->note_misuse();
        return canvas;
    }
    void draw_text(DeviceContext dc, int32_t x, int32_t y, const char* text, uint32_t colour) {
        if (display != nullptr && !display->dc_live(dc)) display->note_misuse();
        std::lock_guard<std::mutex> g(m_);
        texts_.push_back(text);
        text_x_ = x;
        text_y_ = y;
        text_colour_ = colour;
    }

    std::vector<WindowHandle> destroyed() const { std::lock_guard<std::mutex> g(m_); return destroyed_; }
    int posted() const { std::lock_guard<std::mutex> g(m_); return posted_; }
    int windows_made() const { std::lock_guard<std::mutex> g(m_); return windows_made_; }
    std::vector<std::string> texts() const { std::lock_guard<std::mutex> g(m_); return texts_; }
    int32_t text_x() const { std::lock_guard<std::mutex> g(m_); return text_x_; }
    int32_t text_y() const { std::lock_guard<std::mutex> g(m_); return text_y_; }
    uint32_t text_colour() const { std::lock_guard<std::mutex> g(m_); return text_colour_; }

    CountingCanvas canvas;
    FakeDisplay* display = nullptr;

private:
    mutable std::mutex m_;
    WindowHandle last_parent_ = 0;
    ScreenRect rect_;
    SaverEngine* engine_ = nullptr;
    int windows_made_ = 0, posted_ = 0;
    std::vector<WindowHandle> destroyed_;
    std::vector<std::string> texts_;
    int32_t text_x_ = 0, text_y_ = 0;
    uint32_t text_colour_ = 0;
};

inline bool FakeDisplay::window_rect(WindowHandle window, ScreenRect& out) { return windows->window_rect(window, out); }
inline bool FakeDisplay::client_rect(WindowHandle window, ScreenRect& out) { return windows->client_rect(window, out); }
inline void FakeDisplay::select_pen(DeviceContext dc, PenHandle pen) { windows->canvas_for(dc).select_pen(pen); }
inline void FakeDisplay::move_to(DeviceContext dc, int32_t x, int32_t y) { windows->canvas_for(dc).move_to(x, y); }
inline void FakeDisplay::line_to(DeviceContext dc, int32_t x, int32_t y) { windows->canvas_for(dc).line_to(x, y); }
inline void FakeDisplay::draw_text(DeviceContext dc, int32_t x, int32_t y, const char* text, Colour colour) {
    windows->draw_text(dc, x, y, text, colour);
}

// A counter at 1,000,000 ticks per second that advances by a fixed step on
// every reading (or runs backwards, or stands still), or follows the real
// time forward or backward. Counts the readings of the render thread, one or
// a few per frame.
class FakeClock : public TickClock {
public:
    std::atomic<int64_t> step{16667};  // ticks per reading, while not following the real time
    int64_t ticks_per_second() override { return 1000000; }
    int64_t ticks() override {
        if (std::this_thread::get_id() != test_thread_) render_reads_.fetch_add(1);
        const int64_t direction = real_time_.load();
        if (direction != 0) {
            const int64_t now_us = real_us();
            const int64_t passed = std::max<int64_t>(0, now_us - last_real_us_.exchange(now_us));
            return now_.fetch_add(direction * passed) + direction * passed;
        }
        const int64_t by = step.load();
        return now_.fetch_add(by) + by;
    }
    // Steps by so many ticks per reading from now on.
    void set_step(int64_t ticks) {
        real_time_ = 0;
        step = ticks;
    }
    // Follows the real time from now on: forward (1) or backward (-1).
    void follow_real_time(int64_t direction) {
        last_real_us_ = real_us();
        real_time_ = direction;
    }
    int64_t real_time_direction() const { return real_time_.load(); }
    // Moves the counter once by so many ticks, either way.
    void jump(int64_t ticks) { now_.fetch_add(ticks); }
    int64_t render_reads() const { return render_reads_.load(); }

private:
    static int64_t real_us() {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    const std::thread::id test_thread_ = std::this_thread::get_id();
    std::atomic<int64_t> now_{1000000000000};
    std::atomic<int64_t> real_time_{0};
    std::atomic<int64_t> last_real_us_{0};
    std::atomic<int64_t> render_reads_{0};
};

struct FakePlatform {
    FakePlatform() {
        display.windows = &windows;
        display.pens = &pens;
        windows.display = &display;
        windows.canvas.pens = &pens;
    }
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    CountingPens pens;
    FakeDisplay display;
    FakeWindows windows;
    FakeClock clock;
    DirectDrawPresenters presenters{display};
    EnginePlatform services{presenters, windows, clock};
};

}  // namespace pd_test
