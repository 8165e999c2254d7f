#pragma once
#include <array>
#include <cstddef>

#include "engine/presenter.h"
#include "sim/dot_canvas.h"
#include "windows/ddraw_api.h"

// GDI's drawing of a frame's dots, over the GDI calls of ddraw_api.h (free
// of <windows.h>, so that its rules are tested natively over a fake).

// The ramp as GDI pens: one solid pen of each style's width and colour,
// made in ramp order when the field is prepared and deleted when the field
// is prepared again or goes (this object's end). A pen that could not be
// made is 0: it is never selected nor deleted.
class GdiRampPens final : public KeptRamp {
public:
    GdiRampPens(DirectDrawApi& gdi, const DotRamp& ramp);
    ~GdiRampPens() override;
    GdiRampPens(const GdiRampPens&) = delete;
    GdiRampPens& operator=(const GdiRampPens&) = delete;

    // The pen of a style of the ramp; 0 for one that could not be made or
    // a style outside the ramp.
    PenHandle pen(int32_t style) const { return style_in_ramp(style) ? pens_[static_cast<std::size_t>(style)] : 0; }

private:
    DirectDrawApi& gdi_;
    std::array<PenHandle, kRampSize> pens_{};
};

// A frame's dots drawn into a device context as GDI draws a spot: the
// pen of its style selected (where it has none, the context's current pen
// stays), a move to its pixel and a line one pixel to the right, which a
// wide pen with round ends turns into a round dot. Drawn one by one on the
// calling thread, the only one that may use the context.
class GdiDotCanvas final : public DotCanvas {
public:
    explicit GdiDotCanvas(DirectDrawApi& gdi) : gdi_(gdi) {}
    // The context the next dots go to, and the ramp's pens (null: none).
    void bind(DeviceContext dc, const GdiRampPens* pens) {
        dc_ = dc;
        pens_ = pens;
    }
    void draw_dots(const FrameDots& frame) override;

private:
    DirectDrawApi& gdi_;
    DeviceContext dc_ = 0;
    const GdiRampPens* pens_ = nullptr;
};
