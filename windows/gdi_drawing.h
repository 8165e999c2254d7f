#pragma once
#include <windows.h>

#include "sim/dot_canvas.h"

// The ramp's pens as GDI solid pens.
class GdiPenMaker : public PenMaker {
public:
    PenHandle create_pen(int32_t width, Colour colour) override;
    void delete_pen(PenHandle pen) override;
};

// Spots drawn into a device context: select the pen, move, one-pixel line.
class GdiCanvas : public DotCanvas {
public:
    void bind(HDC dc) { dc_ = dc; }
    void select_pen(PenHandle pen) override;
    void move_to(int32_t x, int32_t y) override;
    void line_to(int32_t x, int32_t y) override;

private:
    HDC dc_ = nullptr;
};
