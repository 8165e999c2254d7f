#include "wayland/surface_damage.h"

#include <algorithm>
#include <exception>

void frame_damage(const TileMarks& painted_now, const TileMarks& painted_shown, bool whole, int32_t width,
                  int32_t height, DamageScratch& scratch, std::vector<DamageRect>& out) {
    out.clear();
    if (width <= 0 || height <= 0) return;
    const DamageRect everything{0, 0, width, height};
    if (whole) {
        out.push_back(everything);
        return;
    }
    try {
        scratch.marks = painted_now;
        // Each list holds at most every rectangle sent: no allocation below.
        scratch.above.reserve(kMostDamageRects);
        scratch.here.reserve(kMostDamageRects);
    } catch (const std::exception&) {
        out.push_back(everything);
        return;
    }
    scratch.marks.take_in(painted_shown);
    bool too_many = false;
    // The rectangles that reach the bottom of the row before, left to
    // right: a run of this row under one of the same columns grows it.
    std::vector<std::size_t>& above = scratch.above;
    std::vector<std::size_t>& here = scratch.here;
    above.clear();
    here.clear();
    std::size_t next_above = 0;
    int32_t row_top = -1, row_bottom = -1;
    scratch.marks.for_each_run([&](const ScreenRect& run) {
        if (too_many) return;
        const int32_t right = std::min(run.right, width), bottom = std::min(run.bottom, height);
        if (run.left >= right || run.top >= bottom) return;
        if (run.top != row_top) {
            // A new row of tiles: this row's rectangles are the next one's to grow.
            if (run.top == row_bottom) above.swap(here);
            else above.clear();
            here.clear();
            next_above = 0;
            row_top = run.top;
        }
        row_bottom = bottom;
        while (next_above < above.size() && out[above[next_above]].x < run.left) ++next_above;
        if (next_above < above.size()) {
            DamageRect& over = out[above[next_above]];
            if (over.x == run.left && over.width == right - run.left && over.y + over.height == run.top) {
                over.height = bottom - over.y;
                here.push_back(above[next_above++]);
                return;
            }
        }
        if (out.size() == kMostDamageRects) {
            too_many = true;
            return;
        }
        here.push_back(out.size());
        out.push_back(DamageRect{run.left, run.top, right - run.left, bottom - run.top});
    });
    if (too_many) {
        out.clear();
        out.push_back(everything);
    }
}
