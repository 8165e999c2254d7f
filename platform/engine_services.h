#pragma once
#include <cstdint>

#include "platform/dot_canvas.h"
#include "platform/screen_rect.h"

class SaverEngine;

// Opaque handles of the platform's objects: windows, the DirectDraw object,
// its surfaces and clipper, and GDI device contexts. 0 is "none".
using WindowHandle = std::uintptr_t;
using DirectDrawHandle = std::uintptr_t;
using SurfaceHandle = std::uintptr_t;
using ClipperHandle = std::uintptr_t;
using DeviceContext = std::uintptr_t;

// DirectDraw results the engine tells apart.
using DisplayResult = uint32_t;
constexpr DisplayResult kDisplayOk = 0;
constexpr DisplayResult kStillDrawing = 0x8876021Cu;  // DDERR_WASSTILLDRAWING
constexpr DisplayResult kSurfaceLost = 0x887601C2u;   // DDERR_SURFACELOST

// Surface capabilities of the back surface.
constexpr uint32_t kCapsVideoMemory = 0x4040;   // DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY
constexpr uint32_t kCapsSystemMemory = 0x840;   // DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY

// The DirectDraw operations the saver relies on, in windowed use. Called on
// the render thread, and for the paint copy on the main thread, always
// under the engine's lock.
class DisplayServices {
public:
    virtual ~DisplayServices() = default;
    virtual DisplayResult create_direct_draw(DirectDrawHandle& out) = 0;
    virtual void set_cooperative_level(DirectDrawHandle direct_draw, WindowHandle window) = 0;
    virtual DisplayResult create_primary_surface(DirectDrawHandle direct_draw, SurfaceHandle& out) = 0;
    virtual DisplayResult create_offscreen_surface(DirectDrawHandle direct_draw, uint32_t width, uint32_t height,
                                                   uint32_t caps, SurfaceHandle& out) = 0;
    virtual DisplayResult create_clipper(DirectDrawHandle direct_draw, ClipperHandle& out) = 0;
    virtual DisplayResult set_clipper(SurfaceHandle surface, ClipperHandle clipper) = 0;
    virtual void set_clipper_window(ClipperHandle clipper, WindowHandle window) = 0;
    // Copies source_rect of source to dest_rect (screen coordinates) of dest, clipped.
    virtual DisplayResult blit_copy(SurfaceHandle dest, const ScreenRect& dest_rect, SurfaceHandle source,
                                    const ScreenRect& source_rect) = 0;
    // Fills rect of dest with a pixel value, waiting for the blitter.
    virtual DisplayResult blit_fill(SurfaceHandle dest, const ScreenRect& rect, uint32_t pixel) = 0;
    virtual DisplayResult is_lost(SurfaceHandle surface) = 0;
    virtual DisplayResult restore(SurfaceHandle surface) = 0;
    virtual DisplayResult get_dc(SurfaceHandle surface, DeviceContext& out) = 0;
    virtual void release_dc(SurfaceHandle surface, DeviceContext dc) = 0;
    virtual void release_surface(SurfaceHandle surface) = 0;
    virtual void release_clipper(ClipperHandle clipper) = 0;
    virtual void release_direct_draw(DirectDrawHandle direct_draw) = 0;
};

// The windows of a run and the GDI drawing of a frame.
class WindowServices {
public:
    virtual ~WindowServices() = default;
    // Main thread, under the engine's lock: registers the window classes and
    // creates the render window for the engine (a child of parent, or a
    // top-most pop-up when parent is 0, with the blank windows over the
    // other monitors). 0 when it could not be created.
    virtual WindowHandle create_run_windows(SaverEngine& engine, WindowHandle parent, const ScreenRect& placement) = 0;
    // Main thread: destroys the render window (and the blank windows it owns).
    virtual void destroy_window(WindowHandle window) = 0;
    // Main thread: posts WM_RENDER_CLOSED to the main thread's queue.
    virtual void post_render_closed() = 0;
    // (0, 0, width, height) of the primary screen.
    virtual ScreenRect primary_screen() = 0;
    virtual bool window_rect(WindowHandle window, ScreenRect& out) = 0;  // screen coordinates
    virtual bool client_rect(WindowHandle window, ScreenRect& out) = 0;
    // The canvas that draws spots into a device context.
    virtual DotCanvas& canvas_for(DeviceContext dc) = 0;
    // Transparent text in a colour at a point of a device context.
    virtual void draw_text(DeviceContext dc, int32_t x, int32_t y, const char* text, uint32_t colour) = 0;
};

// The high-resolution performance counter.
class CounterClock {
public:
    virtual ~CounterClock() = default;
    virtual int64_t frequency() = 0;
    virtual int64_t counter() = 0;
};

// What an engine needs of the platform; the platform outlives its engines.
struct EnginePlatform {
    DisplayServices& display;
    WindowServices& windows;
    CounterClock& clock;
    PenMaker& pens;
};
