/*
 * Makes one pen for each ramp style and turns each dot of a frame into a move and a one-pixel line
 * with its style's pen.
 */
#include "windows/gdi_drawing.h"

GdiRampPens::GdiRampPens(DirectDrawApi& gdi, const DotRamp& ramp) : gdi_(gdi) {
    for (std::size_t i = 0; i < kRampSize; ++i) pens_[i] = gdi_.create_pen(ramp[i].width, ramp[i].colour);
}

GdiRampPens::~GdiRampPens() {
    for (PenHandle pen : pens_)
        if (pen != 0) gdi_.delete_pen(pen);
}

void GdiDotCanvas::draw_dots(const FrameDots& frame) {
    for (std::size_t i = 0; i < frame.count; ++i) {
        if (dots_abandoned(frame, i)) return;
        const Dot& dot = frame.dots[i];
        if (!style_in_ramp(dot.style)) continue;
        // A pen that could not be made leaves the context's current pen in place.
        const PenHandle pen = pens_ != nullptr ? pens_->pen(dot.style) : 0;
        if (pen != 0) gdi_.select_pen(dc_, pen);
        gdi_.move_to(dc_, dot.x, dot.y);
        // GDI leaves out a line's end point, so a pen one pixel wide marks dot.x alone.
        gdi_.line_to(dc_, dot.x + 1, dot.y);
    }
}
