#pragma once
// What the DirectDraw presenter calls of Windows, in DirectDraw's own
// shape: DirectDraw in windowed use, the render window's rectangles and
// the GDI drawing into a surface's device context. Free of <windows.h>, so
// that the presenter's rules build and are tested on any system, over a
// fake beneath them.
#include <cstdint>

#include "engine/run_windows.h"
#include "sim/colour.h"
#include "sim/screen_rect.h"

// Opaque handles of the DirectDraw object, its surfaces and clipper, GDI
// device contexts and GDI pens. 0 is "none".
using DirectDrawHandle = std::uintptr_t;
using SurfaceHandle = std::uintptr_t;
using ClipperHandle = std::uintptr_t;
using DeviceContext = std::uintptr_t;
using PenHandle = std::uintptr_t;

// DirectDraw's results (HRESULT); the ones the presenter tells apart.
using DirectDrawResult = uint32_t;
constexpr DirectDrawResult kDirectDrawOk = 0;
constexpr DirectDrawResult kStillDrawing = 0x8876021Cu;  // DDERR_WASSTILLDRAWING
constexpr DirectDrawResult kSurfaceLost = 0x887601C2u;   // DDERR_SURFACELOST

// Surface capabilities of the back surface.
constexpr uint32_t kCapsVideoMemory = 0x4040;  // DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY
constexpr uint32_t kCapsSystemMemory = 0x840;  // DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY

class DirectDrawApi {
public:
    virtual ~DirectDrawApi() = default;
    virtual DirectDrawResult create_direct_draw(DirectDrawHandle& out) = 0;
    virtual void set_cooperative_level(DirectDrawHandle direct_draw, WindowHandle window) = 0;
    virtual DirectDrawResult create_primary_surface(DirectDrawHandle direct_draw, SurfaceHandle& out) = 0;
    virtual DirectDrawResult create_offscreen_surface(DirectDrawHandle direct_draw, uint32_t width, uint32_t height,
                                                      uint32_t caps, SurfaceHandle& out) = 0;
    virtual DirectDrawResult create_clipper(DirectDrawHandle direct_draw, ClipperHandle& out) = 0;
    virtual DirectDrawResult set_clipper(SurfaceHandle surface, ClipperHandle clipper) = 0;
    virtual void set_clipper_window(ClipperHandle clipper, WindowHandle window) = 0;
    // Copies source_rect of source to dest_rect (screen coordinates) of dest, clipped.
    virtual DirectDrawResult blit_copy(SurfaceHandle dest, const ScreenRect& dest_rect, SurfaceHandle source,
                                       const ScreenRect& source_rect) = 0;
    // Fills rect of dest with a pixel value, waiting for the blitter.
    virtual DirectDrawResult blit_fill(SurfaceHandle dest, const ScreenRect& rect, uint32_t pixel) = 0;
    virtual DirectDrawResult is_lost(SurfaceHandle surface) = 0;
    virtual DirectDrawResult restore(SurfaceHandle surface) = 0;
    virtual DirectDrawResult get_dc(SurfaceHandle surface, DeviceContext& out) = 0;
    virtual void release_dc(SurfaceHandle surface, DeviceContext dc) = 0;
    virtual void release_surface(SurfaceHandle surface) = 0;
    virtual void release_clipper(ClipperHandle clipper) = 0;
    virtual void release_direct_draw(DirectDrawHandle direct_draw) = 0;

    // GetWindowRect (screen coordinates) and GetClientRect.
    virtual bool window_rect(WindowHandle window, ScreenRect& out) = 0;
    virtual bool client_rect(WindowHandle window, ScreenRect& out) = 0;
    // CreatePen: a solid pen of that width and colour, 0 where none can be
    // made; DeleteObject of such a pen.
    virtual PenHandle create_pen(int32_t width, Colour colour) = 0;
    virtual void delete_pen(PenHandle pen) = 0;
    // SelectObject of a pen into a device context; MoveToEx (the old
    // position not asked for) and LineTo in the pen selected.
    virtual void select_pen(DeviceContext dc, PenHandle pen) = 0;
    virtual void move_to(DeviceContext dc, int32_t x, int32_t y) = 0;
    virtual void line_to(DeviceContext dc, int32_t x, int32_t y) = 0;
    // Transparent text in a colour at a point of a device context.
    virtual void draw_text(DeviceContext dc, int32_t x, int32_t y, const char* text, Colour colour) = 0;
};
