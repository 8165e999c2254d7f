#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdint>

#include "platform/engine_services.h"
#include "platform/screen_rect.h"
#include "platform/software/software_canvas.h"

// The largest back surface: 2^26 pixels (8192 x 8192, 256 MB), twice the
// area of an 8K screen, so that no screen or monitor is ever drawn smaller,
// while a window resized far beyond any screen (X allows 65535 a side:
// 17 GB of pixels) takes a bounded share of memory. No side is longer than
// 32768, the reach of the protocol's coordinates.
constexpr uint64_t kMaxBackSurfacePixels = uint64_t{1} << 26;
constexpr int32_t kMaxBackSurfaceSide = 32768;

// The area a run draws in a window of that size, from its top left corner:
// the whole window, or where the back surface (each side rounded up to 4)
// would pass the bounds, the largest area of nearly the window's shape, in
// multiples of 4, within them.
ScreenRect bounded_drawing_area(int32_t width, int32_t height);

// The display operations of the engine over Xlib: the primary surface is
// the run's window, the back surface a client-side XImage of 32-bit pixels
// (0x00RRGGBB) that the shared software rasteriser draws into. The engine
// asks for video memory first: here that is an image in MIT-SHM shared
// memory, shown with XShmPutImage; where the extension is missing or the
// server cannot attach the segment (a remote display) that fails and the
// engine's second choice, system memory, is an ordinary image shown with
// XPutImage. Every copy ends with XSync, so a frame is on the screen before
// the next one is drawn into the same memory.
//
// Used under the engine's lock only (render thread and the paint copy), on
// a connection of its own: the program's event loop never reads from it.
// Windows need a 24- or 32-bit TrueColor visual with 8-bit red, green and
// blue; on others no back surface is made and the run draws nothing.
class X11Surfaces final : public DisplayServices {
public:
    // share_memory false never tries MIT-SHM.
    X11Surfaces(Display* display, const SoftwarePens& pens, bool share_memory = true);
    ~X11Surfaces() override;

    // The window the next run shows in, with its visual and depth.
    void set_window(Window window, Visual* visual, int depth);

    DisplayResult create_direct_draw(DirectDrawHandle& out) override;
    void set_cooperative_level(DirectDrawHandle, WindowHandle) override {}
    DisplayResult create_primary_surface(DirectDrawHandle direct_draw, SurfaceHandle& out) override;
    DisplayResult create_offscreen_surface(DirectDrawHandle direct_draw, uint32_t width, uint32_t height,
                                           uint32_t caps, SurfaceHandle& out) override;
    DisplayResult create_clipper(DirectDrawHandle direct_draw, ClipperHandle& out) override;
    DisplayResult set_clipper(SurfaceHandle, ClipperHandle) override { return kDisplayOk; }
    void set_clipper_window(ClipperHandle, WindowHandle) override {}
    DisplayResult blit_copy(SurfaceHandle dest, const ScreenRect& dest_rect, SurfaceHandle source,
                            const ScreenRect& source_rect) override;
    DisplayResult blit_fill(SurfaceHandle dest, const ScreenRect& rect, uint32_t pixel) override;
    DisplayResult is_lost(SurfaceHandle) override { return kDisplayOk; }
    DisplayResult restore(SurfaceHandle) override { return kDisplayOk; }
    DisplayResult get_dc(SurfaceHandle surface, DeviceContext& out) override;
    void release_dc(SurfaceHandle, DeviceContext) override {}
    void release_surface(SurfaceHandle surface) override;
    void release_clipper(ClipperHandle) override {}
    void release_direct_draw(DirectDrawHandle) override {}

    // A device context is a back surface's drawing: the canvas that paints
    // into its pixels, and text drawn with the server's default font.
    DotCanvas& canvas_for(DeviceContext dc);
    void draw_text(DeviceContext dc, int32_t x, int32_t y, const char* text, Colour colour);

    // The image behind a back surface (null for anything else), and
    // whether it is in shared memory.
    const XImage* back_image(SurfaceHandle surface) const;
    bool in_shared_memory(SurfaceHandle surface) const;
    // Back surfaces alive.
    int live_back_surfaces() const { return live_back_surfaces_; }

private:
    struct Surface;
    Surface* back(uintptr_t handle) const;
    bool make_shared_image(Surface& surface, uint32_t width, uint32_t height);
    bool make_plain_image(Surface& surface, uint32_t width, uint32_t height);

    Display* display_;
    bool share_memory_;
    Window window_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    PixelCanvas canvas_;
    int live_back_surfaces_ = 0;
};
