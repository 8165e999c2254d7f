#pragma once
#include "platform/engine_services.h"

// The display services over DirectDraw, in windowed (DDSCL_NORMAL) use.
class DirectDrawDisplay : public DisplayServices {
public:
    DisplayResult create_direct_draw(DirectDrawHandle& out) override;
    void set_cooperative_level(DirectDrawHandle direct_draw, WindowHandle window) override;
    DisplayResult create_primary_surface(DirectDrawHandle direct_draw, SurfaceHandle& out) override;
    DisplayResult create_offscreen_surface(DirectDrawHandle direct_draw, uint32_t width, uint32_t height,
                                           uint32_t caps, SurfaceHandle& out) override;
    DisplayResult create_clipper(DirectDrawHandle direct_draw, ClipperHandle& out) override;
    DisplayResult set_clipper(SurfaceHandle surface, ClipperHandle clipper) override;
    void set_clipper_window(ClipperHandle clipper, WindowHandle window) override;
    DisplayResult blit_copy(SurfaceHandle dest, const ScreenRect& dest_rect, SurfaceHandle source,
                            const ScreenRect& source_rect) override;
    DisplayResult blit_fill(SurfaceHandle dest, const ScreenRect& rect, uint32_t pixel) override;
    DisplayResult is_lost(SurfaceHandle surface) override;
    DisplayResult restore(SurfaceHandle surface) override;
    DisplayResult get_dc(SurfaceHandle surface, DeviceContext& out) override;
    void release_dc(SurfaceHandle surface, DeviceContext dc) override;
    void release_surface(SurfaceHandle surface) override;
    void release_clipper(ClipperHandle clipper) override;
    void release_direct_draw(DirectDrawHandle direct_draw) override;
};
