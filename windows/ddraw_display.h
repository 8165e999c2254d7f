/*
 * Gives the DirectDraw and GDI calls behind DirectDrawApi, so that the presenter, the pens and the
 * dot canvas work on handles alone. Set-up runs from the DirectDraw object through the primary
 * surface and its clipper to an off-screen surface. A frame then fills that surface, borrows its
 * device context for GDI drawing, gives the context back and blits to the primary surface.
 */
#pragma once
#include "windows/ddraw_api.h"

// DirectDraw in windowed (DDSCL_NORMAL) use, with user32's window
// rectangles and GDI's drawing into a surface's device context.
class DirectDrawDisplay final : public DirectDrawApi {
public:
    DirectDrawResult create_direct_draw(DirectDrawHandle& out) override;
    void set_cooperative_level(DirectDrawHandle direct_draw, WindowHandle window) override;
    DirectDrawResult create_primary_surface(DirectDrawHandle direct_draw, SurfaceHandle& out) override;
    DirectDrawResult create_offscreen_surface(DirectDrawHandle direct_draw, uint32_t width, uint32_t height,
                                              uint32_t caps, SurfaceHandle& out) override;
    DirectDrawResult create_clipper(DirectDrawHandle direct_draw, ClipperHandle& out) override;
    DirectDrawResult set_clipper(SurfaceHandle surface, ClipperHandle clipper) override;
    void set_clipper_window(ClipperHandle clipper, WindowHandle window) override;
    // The answers kStillDrawing and kSurfaceLost are for the caller to act on: the presenter tries
    // again, in the second case after a restore.
    DirectDrawResult blit_copy(SurfaceHandle dest, const ScreenRect& dest_rect, SurfaceHandle source,
                               const ScreenRect& source_rect) override;
    DirectDrawResult blit_fill(SurfaceHandle dest, const ScreenRect& rect, uint32_t pixel) override;
    DirectDrawResult is_lost(SurfaceHandle surface) override;
    DirectDrawResult restore(SurfaceHandle surface) override;
    // DirectDraw keeps the surface locked while its context is out, so release_dc has to come
    // before the surface is blitted.
    DirectDrawResult get_dc(SurfaceHandle surface, DeviceContext& out) override;
    void release_dc(SurfaceHandle surface, DeviceContext dc) override;
    void release_surface(SurfaceHandle surface) override;
    void release_clipper(ClipperHandle clipper) override;
    void release_direct_draw(DirectDrawHandle direct_draw) override;

    bool window_rect(WindowHandle window, ScreenRect& out) override;
    bool client_rect(WindowHandle window, ScreenRect& out) override;
    PenHandle create_pen(int32_t width, Colour colour) override;
    void delete_pen(PenHandle pen) override;
    void select_pen(DeviceContext dc, PenHandle pen) override;
    void move_to(DeviceContext dc, int32_t x, int32_t y) override;
    void line_to(DeviceContext dc, int32_t x, int32_t y) override;
    void draw_text(DeviceContext dc, int32_t x, int32_t y, const char* text, Colour colour) override;
};
