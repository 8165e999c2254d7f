/*
 * Carries out the presenter's drawing interface on real DirectDraw and GDI calls. Handles are the
 * COM pointers and GDI handles themselves, cast to integers, so nothing here owns or counts them:
 * whatever a create call hands out, the caller gives back through the matching release or delete.
 * Results pass through as unsigned numbers for the caller to judge, and no call is retried here.
 * Drawing with GDI goes between get_dc and release_dc on a surface.
 */
#include "windows/ddraw_display.h"

#include <windows.h>
#include <ddraw.h>

#include <cstring>

namespace {

IDirectDraw* as_direct_draw(DirectDrawHandle h) { return reinterpret_cast<IDirectDraw*>(h); }
IDirectDrawSurface* as_surface(SurfaceHandle h) { return reinterpret_cast<IDirectDrawSurface*>(h); }
IDirectDrawClipper* as_clipper(ClipperHandle h) { return reinterpret_cast<IDirectDrawClipper*>(h); }

// HRESULT is signed and failures are negative; the cast keeps the bits, so a lost surface compares
// equal to kSurfaceLost, 0x887601C2.
DirectDrawResult result_of(HRESULT hr) { return static_cast<DirectDrawResult>(hr); }

RECT to_rect(const ScreenRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

// Returning true lets it stand after && in the rectangle queries, so out is written only when the
// system call succeeded.
bool fill(ScreenRect& out, const RECT& r) {
    out = ScreenRect{r.left, r.top, r.right, r.bottom};
    return true;
}

DDSURFACEDESC empty_description() {
    DDSURFACEDESC description;
    // DirectDraw checks dwSize to recognise the structure and reads the fields named in dwFlags,
    // so callers set a flag for each field they fill.
    std::memset(&description, 0, sizeof description);
    description.dwSize = sizeof description;
    return description;
}

DirectDrawResult create_surface(DirectDrawHandle direct_draw, DDSURFACEDESC& description, SurfaceHandle& out) {
    IDirectDrawSurface* surface = nullptr;
    const HRESULT hr = as_direct_draw(direct_draw)->CreateSurface(&description, &surface, nullptr);
    // The pointer starts as null, so a creation that yields no surface leaves 0, the "none"
    // handle.
    out = reinterpret_cast<SurfaceHandle>(surface);
    return result_of(hr);
}

}  // namespace

DirectDrawResult DirectDrawDisplay::create_direct_draw(DirectDrawHandle& out) {
    IDirectDraw* direct_draw = nullptr;
    // The null GUID asks for the active display driver.
    const HRESULT hr = DirectDrawCreate(nullptr, &direct_draw, nullptr);
    out = reinterpret_cast<DirectDrawHandle>(direct_draw);
    return result_of(hr);
}

void DirectDrawDisplay::set_cooperative_level(DirectDrawHandle direct_draw, WindowHandle window) {
    // Normal level means windowed use: the display mode stays as it is and other programs keep
    // drawing.
    as_direct_draw(direct_draw)->SetCooperativeLevel(reinterpret_cast<HWND>(window), DDSCL_NORMAL);
}

DirectDrawResult DirectDrawDisplay::create_primary_surface(DirectDrawHandle direct_draw, SurfaceHandle& out) {
    DDSURFACEDESC description = empty_description();
    // No width or height is given, because the primary surface is the screen itself and takes the
    // display's size.
    description.dwFlags = DDSD_CAPS;
    description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    return create_surface(direct_draw, description, out);
}

DirectDrawResult DirectDrawDisplay::create_offscreen_surface(DirectDrawHandle direct_draw, uint32_t width,
                                                          uint32_t height, uint32_t caps, SurfaceHandle& out) {
    DDSURFACEDESC description = empty_description();
    description.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    description.dwWidth = width;
    description.dwHeight = height;
    description.ddsCaps.dwCaps = caps;
    return create_surface(direct_draw, description, out);
}

DirectDrawResult DirectDrawDisplay::create_clipper(DirectDrawHandle direct_draw, ClipperHandle& out) {
    IDirectDrawClipper* clipper = nullptr;
    const HRESULT hr = as_direct_draw(direct_draw)->CreateClipper(0, &clipper, nullptr);
    out = reinterpret_cast<ClipperHandle>(clipper);
    return result_of(hr);
}

DirectDrawResult DirectDrawDisplay::set_clipper(SurfaceHandle surface, ClipperHandle clipper) {
    // A clipper handle of 0 becomes a null pointer, which detaches the surface's clipper.
    return result_of(as_surface(surface)->SetClipper(as_clipper(clipper)));
}

void DirectDrawDisplay::set_clipper_window(ClipperHandle clipper, WindowHandle window) {
    // From here on the clip list follows the window's visible region, so blits through it leave
    // overlapping windows alone.
    as_clipper(clipper)->SetHWnd(0, reinterpret_cast<HWND>(window));
}

DirectDrawResult DirectDrawDisplay::blit_copy(SurfaceHandle dest, const ScreenRect& dest_rect, SurfaceHandle source,
                                           const ScreenRect& source_rect) {
    RECT to = to_rect(dest_rect);
    RECT from = to_rect(source_rect);
    // No wait flag is passed, so a busy blitter gives kStillDrawing at once and the caller decides
    // whether to try again. Rectangles of different sizes would make Blt stretch the picture.
    return result_of(as_surface(dest)->Blt(&to, as_surface(source), &from, 0, nullptr));
}

DirectDrawResult DirectDrawDisplay::blit_fill(SurfaceHandle dest, const ScreenRect& rect, uint32_t pixel) {
    DDBLTFX effects;
    std::memset(&effects, 0, sizeof effects);
    effects.dwSize = sizeof effects;
    // The pixel is written as it is, so it must already be in the surface's own pixel format.
    effects.dwFillColor = pixel;
    RECT to = to_rect(rect);
    return result_of(as_surface(dest)->Blt(&to, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &effects));
}

DirectDrawResult DirectDrawDisplay::is_lost(SurfaceHandle surface) { return result_of(as_surface(surface)->IsLost()); }

// Restoring gives a lost surface its memory back but not its contents, which have to be drawn
// again.
DirectDrawResult DirectDrawDisplay::restore(SurfaceHandle surface) { return result_of(as_surface(surface)->Restore()); }

DirectDrawResult DirectDrawDisplay::get_dc(SurfaceHandle surface, DeviceContext& out) {
    HDC dc = nullptr;
    // The surface stays locked while its device context is out, so release_dc must come before the
    // next blit from or to it.
    const HRESULT hr = as_surface(surface)->GetDC(&dc);
    out = reinterpret_cast<DeviceContext>(dc);
    return result_of(hr);
}

void DirectDrawDisplay::release_dc(SurfaceHandle surface, DeviceContext dc) {
    as_surface(surface)->ReleaseDC(reinterpret_cast<HDC>(dc));
}

void DirectDrawDisplay::release_surface(SurfaceHandle surface) { as_surface(surface)->Release(); }

void DirectDrawDisplay::release_clipper(ClipperHandle clipper) { as_clipper(clipper)->Release(); }

void DirectDrawDisplay::release_direct_draw(DirectDrawHandle direct_draw) { as_direct_draw(direct_draw)->Release(); }

bool DirectDrawDisplay::window_rect(WindowHandle window, ScreenRect& out) {
    RECT r;
    // The right and bottom edges lie just outside the window, so width is right minus left.
    return GetWindowRect(reinterpret_cast<HWND>(window), &r) != 0 && fill(out, r);
}

bool DirectDrawDisplay::client_rect(WindowHandle window, ScreenRect& out) {
    RECT r;
    // Client rectangles start at 0, 0; unlike window_rect, they say nothing of where the window is
    // on the screen.
    return GetClientRect(reinterpret_cast<HWND>(window), &r) != 0 && fill(out, r);
}

PenHandle DirectDrawDisplay::create_pen(int32_t width, Colour colour) {
    // The colour is passed on unchanged, so it must have COLORREF's layout with red in the lowest
    // byte: 0x000000FF is pure red.
    return reinterpret_cast<PenHandle>(CreatePen(PS_SOLID, width, static_cast<COLORREF>(colour)));
}

// A pen must not be deleted while it is still selected into a device context.
void DirectDrawDisplay::delete_pen(PenHandle pen) { DeleteObject(reinterpret_cast<HGDIOBJ>(pen)); }

void DirectDrawDisplay::select_pen(DeviceContext dc, PenHandle pen) {
    SelectObject(reinterpret_cast<HDC>(dc), reinterpret_cast<HGDIOBJ>(pen));
}

void DirectDrawDisplay::move_to(DeviceContext dc, int32_t x, int32_t y) {
    MoveToEx(reinterpret_cast<HDC>(dc), x, y, nullptr);
}

// LineTo leaves out the end point but moves the position there: from 0, 0 to 3, 0 a one-pixel pen
// covers x 0 to 2, and the next line goes on from 3.
void DirectDrawDisplay::line_to(DeviceContext dc, int32_t x, int32_t y) { LineTo(reinterpret_cast<HDC>(dc), x, y); }

void DirectDrawDisplay::draw_text(DeviceContext dc, int32_t x, int32_t y, const char* text, Colour colour) {
    HDC hdc = reinterpret_cast<HDC>(dc);
    // Without this, GDI would fill a box in the background colour behind the letters. Mode and
    // text colour stay set in the device context afterwards.
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, static_cast<COLORREF>(colour));
    // TextOutA takes a count of characters rather than stopping at a NUL, so the text must be a
    // non-null, NUL-terminated string for strlen to measure.
    TextOutA(hdc, x, y, text, static_cast<int>(std::strlen(text)));
}
