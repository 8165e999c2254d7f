#include "windows/gdi_drawing.h"

PenHandle GdiPenMaker::create_pen(int32_t width, Colour colour) {
    return reinterpret_cast<PenHandle>(CreatePen(PS_SOLID, width, static_cast<COLORREF>(colour)));
}

void GdiPenMaker::delete_pen(PenHandle pen) { DeleteObject(reinterpret_cast<HGDIOBJ>(pen)); }

void GdiCanvas::select_pen(PenHandle pen) {
    // A null pen leaves the context's current pen in place (SelectObject fails).
    if (pen != 0) SelectObject(dc_, reinterpret_cast<HGDIOBJ>(pen));
}

void GdiCanvas::move_to(int32_t x, int32_t y) { MoveToEx(dc_, x, y, nullptr); }

void GdiCanvas::line_to(int32_t x, int32_t y) { LineTo(dc_, x, y); }
