#include "wayland/wayland_presenter.h"

#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <exception>
#include <vector>

#include "software/changed_tiles.h"
#include "software/software_canvas.h"
#include "wayland/buffered_frames.h"
#include "wayland/overlay_font.h"
#include "wayland/shm_buffer.h"
#include "wayland/surface_damage.h"

namespace {

// The longest a frame waits for the compositor (its frame callback, a
// buffer back): a surface it does not show (a window on a hidden
// workspace) gets no callbacks, and the run then goes on without drawing.
constexpr int kFrameWaitMs = 100;

using Clock = std::chrono::steady_clock;

// Dispatches the queue's events, waiting up to timeout_ms for some when
// none is queued; false once the connection has failed. Every thread that
// reads the connection does so this way (prepare, poll, read or cancel),
// so that each queue's events reach the thread that waits for them.
//
// What it reads may be the main thread's too (input, configures): then, or
// when the connection has failed, wake_main (where given) tells it, since
// the main thread does not wait on the connection while runs read it.
bool dispatch_queue(wl_display* display, wl_event_queue* queue, int timeout_ms, void (*wake_main)()) {
    const auto failed = [&] {
        if (wake_main != nullptr) wake_main();
        return false;
    };
    if (wl_display_get_error(display) != 0) return failed();
    while (wl_display_prepare_read_queue(display, queue) != 0)
        if (wl_display_dispatch_queue_pending(display, queue) < 0) return failed();
    wl_display_flush(display);
    pollfd waiting{wl_display_get_fd(display), POLLIN, 0};
    if (poll(&waiting, 1, timeout_ms) > 0) {
        if (wl_display_read_events(display) < 0) return failed();
        // The default queue not empty: events for the main thread.
        if (wake_main != nullptr) {
            if (wl_display_prepare_read(display) != 0) wake_main();
            else wl_display_cancel_read(display);
        }
    } else {
        wl_display_cancel_read(display);
    }
    if (wl_display_dispatch_queue_pending(display, queue) < 0) return failed();
    return true;
}

// A binary PPM of the pixels, written beside the path and renamed over it.
void write_dump(const std::string& path, const uint32_t* pixels, int32_t width, int32_t height) {
    const std::string part = path + ".part";
    std::FILE* file = std::fopen(part.c_str(), "wb");
    if (file == nullptr) return;
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* line = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int32_t x = 0; x < width; ++x) {
            row[3 * static_cast<std::size_t>(x)] = static_cast<unsigned char>(line[x] >> 16);
            row[3 * static_cast<std::size_t>(x) + 1] = static_cast<unsigned char>(line[x] >> 8);
            row[3 * static_cast<std::size_t>(x) + 2] = static_cast<unsigned char>(line[x]);
        }
        std::fwrite(row.data(), 1, row.size(), file);
    }
    const bool written = std::fclose(file) == 0;
    if (written) std::rename(part.c_str(), path.c_str());
}

}  // namespace

WindowHandle handle_of(SurfaceTarget& target) { return reinterpret_cast<WindowHandle>(&target); }

class WaylandPresenter final : public Presenter {
public:
    WaylandPresenter(WaylandPresenters& owner, SurfaceTarget& target, const ScreenRect& area)
        : owner_(owner),
          target_(target),
          display_(target.display),
          width_(area.right - area.left),
          height_(area.bottom - area.top),
          queue_(wl_display_create_queue(display_)),
          frames_(width_, height_) {
        shm_ = static_cast<wl_shm*>(wl_proxy_create_wrapper(target.shm));
        surface_ = static_cast<wl_surface*>(wl_proxy_create_wrapper(target.surface));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(shm_), queue_);
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(surface_), queue_);
        for (int i = 0; i < 2; ++i) {
            if (add_buffer() >= 0) continue;
            if (i == 0) {
                std::fprintf(stderr, "pellidrift: cannot have a %dx%d buffer for %s (%s); nothing is drawn there\n",
                             width_, height_, target_.label.c_str(), why_.c_str());
                failed_ = true;
            }
            break;
        }
    }
    ~WaylandPresenter() override {
        if (frame_callback_ != nullptr) wl_callback_destroy(frame_callback_);
        for (Buffer& buffer : buffers_) buffer.shm.reset();
        wl_proxy_wrapper_destroy(shm_);
        wl_proxy_wrapper_destroy(surface_);
        wl_event_queue_destroy(queue_);
    }
    WaylandPresenter(const WaylandPresenter&) = delete;
    WaylandPresenter& operator=(const WaylandPresenter&) = delete;

    std::unique_ptr<KeptRamp> keep_ramp(const DotRamp&, std::unique_ptr<KeptRamp> kept) override {
        kept.reset();
        owner_.prepared(target_);
        return nullptr;
    }

    FrameStart begin_frame(FrameCanvas& frame) override {
        if (failed_) return FrameStart::cannot_draw;
        if (holding_) return FrameStart::not_now;
        const int slot = writable_buffer();
        if (slot < 0) return FrameStart::not_now;
        Buffer& buffer = buffers_[static_cast<std::size_t>(slot)];
        // The buffer holds the frame it was last drawn with: the tiles that
        // frame painted are cleared, whatever frames the others showed since.
        ChangedTiles& changes = frames_.begin(slot);
        canvas_.set_target(buffer.shm->pixels(), width_, height_, static_cast<std::size_t>(width_));
        canvas_.track(&changes.painted(), &changes.painted_before());
        painted_ = &changes.painted();
        drawing_ = slot;
        frame = FrameCanvas{&canvas_, width_, height_};
        return FrameStart::drawing;
    }

    void draw_text(int32_t x, int32_t y, const char* text, Colour colour) override {
        if (drawing_ < 0) return;
        if (target_.echo_overlay && overlay_said_ != text) {
            overlay_said_ = text;
            std::printf("overlay on %s: %s\n", target_.label.c_str(), text);
            std::fflush(stdout);
        }
        canvas_.prepare_pixels();
        Buffer& buffer = buffers_[static_cast<std::size_t>(drawing_)];
        uint32_t* pixels = buffer.shm->pixels();
        const uint32_t pixel = xrgb_pixel(colour);
        for_each_text_cell(x, y, text, [&](int32_t left, int32_t top) {
            painted_->mark(left, top, int64_t{left} + kOverlayCell - 1, int64_t{top} + kOverlayCell - 1);
            for (int32_t row = top; row < top + kOverlayCell; ++row) {
                if (row < 0 || row >= height_) continue;
                for (int32_t column = left; column < left + kOverlayCell; ++column)
                    if (column >= 0 && column < width_)
                        pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) +
                               static_cast<std::size_t>(column)] = pixel;
            }
        });
    }

    FrameShown show() override {
        waited_ = false;
        if (failed_) return FrameShown::cannot_show;
        if (drawing_ < 0) return FrameShown::not_now;
        canvas_.prepare_pixels();
        const int slot = drawing_;
        drawing_ = -1;
        // One commit a frame callback. The frame was stepped and drawn while
        // the compositor had the last one: a frame that takes longer than
        // the compositor's frame finds the callback come. Without one (a
        // surface the compositor does not show) the frame stays unshown in
        // its buffer, which the next frame then clears as it would after a commit.
        if (!frame_called()) {
            waited_ = false;
            return FrameShown::not_now;
        }
        Buffer& buffer = buffers_[static_cast<std::size_t>(slot)];
        frames_.commit(slot, damage_);
        wl_surface_attach(surface_, buffer.shm->buffer(), 0, 0);
        for (const DamageRect& rect : damage_) wl_surface_damage_buffer(surface_, rect.x, rect.y, rect.width, rect.height);
        request_frame_callback();
        wl_surface_commit(surface_);
        wl_display_flush(display_);
        shown_slot_ = slot;
        ++frames_shown_;
        if (target_.frames_to_show > 0 && frames_shown_ >= target_.frames_to_show) {
            holding_ = true;
            if (!target_.dump_path.empty()) write_dump(target_.dump_path, buffer.shm->pixels(), width_, height_);
        }
        return FrameShown::shown;
    }

    // The compositor's callback came while this frame waited for it.
    bool waited_for_display() const override { return waited_; }

    FrameShown show_again() override {
        if (failed_) return FrameShown::cannot_show;
        if (shown_slot_ < 0) return FrameShown::not_now;
        const Buffer& buffer = buffers_[static_cast<std::size_t>(shown_slot_)];
        wl_surface_attach(surface_, buffer.shm->buffer(), 0, 0);
        wl_surface_damage_buffer(surface_, 0, 0, width_, height_);
        wl_surface_commit(surface_);
        wl_display_flush(display_);
        return FrameShown::shown;
    }

private:
    struct Buffer {
        WaylandPresenter* owner = nullptr;
        int slot = -1;
        std::unique_ptr<ShmBuffer> shm;
    };

    static void on_release(void* data, wl_buffer*) {
        Buffer* buffer = static_cast<Buffer*>(data);
        buffer->owner->frames_.release(buffer->slot);
    }
    static void on_frame_done(void* data, wl_callback* callback, uint32_t) {
        WaylandPresenter* self = static_cast<WaylandPresenter*>(data);
        wl_callback_destroy(callback);
        if (self->frame_callback_ == callback) self->frame_callback_ = nullptr;
    }
    static constexpr wl_buffer_listener kBufferListener{on_release};
    static constexpr wl_callback_listener kFrameListener{on_frame_done};

    void request_frame_callback() {
        if (frame_callback_ != nullptr) wl_callback_destroy(frame_callback_);
        frame_callback_ = wl_surface_frame(surface_);
        wl_callback_add_listener(frame_callback_, &kFrameListener, this);
    }

    // A buffer of the surface's size in the next free slot; -1 when none can be had.
    int add_buffer() {
        if (frames_.slots().count() == BufferSlots::kMostBuffers) return -1;
        std::unique_ptr<ShmBuffer> made = ShmBuffer::make(shm_, width_, height_, why_);
        if (!made) return -1;
        const int slot = frames_.add_buffer();
        Buffer& buffer = buffers_[static_cast<std::size_t>(slot)];
        buffer.owner = this;
        buffer.slot = slot;
        buffer.shm = std::move(made);
        wl_buffer_add_listener(buffer.shm->buffer(), &kBufferListener, &buffer);
        return slot;
    }

    // Waits (at most kFrameWaitMs) until a buffer is free, another being
    // made while all are held; -1 when the wait runs out or the connection
    // has failed.
    int writable_buffer() {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kFrameWaitMs);
        if (!dispatch_queue(display_, queue_, 0, target_.wake_main)) return -1;
        for (;;) {
            const int slot = frames_.slots().free_slot();
            if (slot >= 0) return slot;
            const int added = add_buffer();
            if (added >= 0) return added;
            if (!wait_for_events(deadline)) return -1;
        }
    }

    // Waits (at most kFrameWaitMs) until the compositor has called for a
    // frame; false when the wait runs out or the connection has failed.
    bool frame_called() {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kFrameWaitMs);
        waited_ = false;
        if (!dispatch_queue(display_, queue_, 0, target_.wake_main)) return false;
        waited_ = frame_callback_ != nullptr;
        while (frame_callback_ != nullptr)
            if (!wait_for_events(deadline)) return false;
        return true;
    }

    // The queue's events, waiting for some until the deadline; false once
    // it has passed or the connection has failed.
    bool wait_for_events(Clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        return dispatch_queue(display_, queue_, static_cast<int>(left), target_.wake_main);
    }

    WaylandPresenters& owner_;
    SurfaceTarget& target_;
    wl_display* display_;
    const int32_t width_;
    const int32_t height_;
    wl_event_queue* queue_;
    wl_shm* shm_ = nullptr;          // wrappers on queue_: what they make reports there
    wl_surface* surface_ = nullptr;
    BufferedFrames frames_;
    std::array<Buffer, BufferSlots::kMostBuffers> buffers_{};
    wl_callback* frame_callback_ = nullptr;
    PixelCanvas canvas_;
    int drawing_ = -1;     // the buffer the frame begun draws into
    int shown_slot_ = -1;  // the buffer last committed
    TileMarks* painted_ = nullptr;  // what the frame begun paints
    std::vector<DamageRect> damage_;
    bool failed_ = false;   // no buffer could be had: nothing is drawn
    bool holding_ = false;  // the test's frames are shown: the picture stays
    int32_t frames_shown_ = 0;
    std::string why_;
    std::string overlay_said_;  // the overlay's text last written out (echo_overlay)
    bool waited_ = false;       // the last frame shown waited for its frame callback
};

std::unique_ptr<Presenter> WaylandPresenters::open(WindowHandle window, const ScreenRect& area) {
    if (window == 0) return nullptr;
    SurfaceTarget& target = *reinterpret_cast<SurfaceTarget*>(window);
    return std::make_unique<WaylandPresenter>(*this, target, area);
}

void WaylandPresenters::expect_prepare(SurfaceTarget& target) {
    std::lock_guard<std::mutex> held(lock_);
    target.prepared = false;
}

void WaylandPresenters::prepared(SurfaceTarget& target) {
    {
        std::lock_guard<std::mutex> held(lock_);
        target.prepared = true;
    }
    prepared_.notify_all();
}

void WaylandPresenters::wait_until_prepared(SurfaceTarget& target, int most_ms) {
    std::unique_lock<std::mutex> held(lock_);
    prepared_.wait_for(held, std::chrono::milliseconds(most_ms), [&] { return target.prepared; });
}

void WaylandWindows::set_target(SaverEngine& engine, SurfaceTarget& target) { targets_[&engine] = handle_of(target); }

void WaylandWindows::forget(SaverEngine& engine) { targets_.erase(&engine); }

void WaylandWindows::set_primary_screen(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
}

WindowHandle WaylandWindows::open_run_window(SaverEngine& engine, WindowHandle, const ScreenRect&) {
    const auto found = targets_.find(&engine);
    return found != targets_.end() ? found->second : 0;
}
