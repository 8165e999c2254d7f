#pragma once
#include <memory>

#include "engine/presenter.h"
#include "windows/ddraw_api.h"

// The Windows presenter: each run's frames drawn with GDI into an
// off-screen DirectDraw surface and blitted to the primary surface through
// a clipper bound to the run's window. Its rules:
// - set-up: DirectDraw, the cooperative level, the primary surface, a
//   clipper on it bound to the window (any failure: no presenter), then the
//   back surface of the placement's size rounded up to 4, in video memory,
//   else in system memory, else none (the run draws nothing);
// - the field's ramp: one GDI pen per style (gdi_drawing.h), made when
//   the run's field is prepared and kept, beyond the run, until the field
//   is prepared again or goes;
// - a frame: a lost back surface restored; the window's client area
//   cleared by a colour fill; a device context, asked for once more after a
//   restore when the surface was lost (none: not now); the dots drawn
//   into it one by one in their styles' pens;
// - showing: the back surface blitted to the window's rectangle; "still
//   drawing" reissues the blit, a lost surface restores the primary surface
//   (and the back surface, if lost) first; after 64 attempts it gives up
//   until the next frame, so that the engine's lock is never held for good;
// - a repaint: the same blit, of the last frame shown.
class DirectDrawPresenters final : public Presenters {
public:
    explicit DirectDrawPresenters(DirectDrawApi& api) : api_(api) {}
    std::unique_ptr<Presenter> open(WindowHandle window, const ScreenRect& area) override;

private:
    DirectDrawApi& api_;
};
