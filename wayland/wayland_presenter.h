#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/presenter.h"
#include "engine/run_windows.h"

struct wl_display;
struct wl_shm;
struct wl_surface;

// The surface a run draws on, as the program's main thread set it up
// before the run (a toplevel of its own, full screen on an output or a
// window): its size in device pixels and what the presenter needs of the
// connection. The engine names it by its address (WindowHandle).
struct SurfaceTarget {
    wl_display* display = nullptr;
    wl_shm* shm = nullptr;
    wl_surface* surface = nullptr;
    int32_t width = 0;   // device pixels; set only while no run is live
    int32_t height = 0;
    std::string label;   // where it is, for messages ("output HEADLESS-1", "the window")
    // For the end-to-end tests: after this many frames shown (0: no
    // limit) the run holds its last picture and writes its pixels to
    // dump_path (a binary PPM, written whole and renamed into place).
    int32_t frames_to_show = 0;
    std::string dump_path;
    // For the benchmarks: each new text of the overlay ("FPS: 60") written
    // to stdout as a line "overlay on LABEL: TEXT".
    bool echo_overlay = false;
    // Called on the run's thread when what it read of the connection left
    // events for the main thread's queue, or the connection failed: the main
    // thread, which does not wait on the connection while runs read it,
    // then dispatches them (null: it waits on the connection itself).
    void (*wake_main)() = nullptr;
    // Set once the run's field is prepared (or the run shows nothing).
    bool prepared = false;  // under WaylandPresenters' lock
};

WindowHandle handle_of(SurfaceTarget& target);

// The presenters of runs on Wayland. Each run draws with the software
// canvas into shared-memory buffers of its surface's size (two, up to four
// while the compositor holds them all), never into one the compositor
// holds, and commits it with damage for the tiles that changed. A frame is
// stepped and drawn at once and waits (a bounded time) for the surface's
// last frame callback only before its commit, so that a frame longer than
// the compositor's does not wait for a callback and then take its own time
// as well: the compositor paces the frames, and the engine's own pacing
// toward targetfps slows them further. The buffers' events come on an event
// queue of the run's own, read on the render thread.
class WaylandPresenters final : public Presenters {
public:
    std::unique_ptr<Presenter> open(WindowHandle window, const ScreenRect& area) override;

    // Main thread, before a run starts on target: its field is not prepared yet.
    void expect_prepare(SurfaceTarget& target);
    // Main thread: waits until target's run has prepared its field (the
    // random generator is the process's, and no two fields are ever
    // prepared at once), at most `most_ms`.
    void wait_until_prepared(SurfaceTarget& target, int most_ms);

private:
    friend class WaylandPresenter;
    void prepared(SurfaceTarget& target);

    std::mutex lock_;
    std::condition_variable prepared_;
};

// The runs' windows: the program sets each engine's surface before it
// starts it, so opening and closing a run only name it.
class WaylandWindows final : public RunWindows {
public:
    // Main thread, while engine has no live run.
    void set_target(SaverEngine& engine, SurfaceTarget& target);
    void forget(SaverEngine& engine);
    // The screen an engine made next takes its first defaults from.
    void set_primary_screen(int32_t width, int32_t height);

    WindowHandle open_run_window(SaverEngine& engine, WindowHandle, const ScreenRect&) override;
    void close_run_window(WindowHandle) override {}
    ScreenRect primary_screen() override { return ScreenRect{0, 0, width_, height_}; }

private:
    std::map<const SaverEngine*, WindowHandle> targets_;
    int32_t width_ = 0;
    int32_t height_ = 0;
};
