#include "wayland/surface_damage.h"

#include <algorithm>
#include <exception>

void frame_damage(const TileMarks& painted_now, const TileMarks& painted_shown, bool whole, int32_t width,
                  int32_t height, TileMarks& scratch, std::vector<DamageRect>& out) {
    out.clear();
    if (width <= 0 || height <= 0) return;
    const DamageRect everything{0, 0, width, height};
    if (whole) {
        out.push_back(everything);
        return;
    }
    try {
        scratch = painted_now;
    } catch (const std::exception&) {
        out.push_back(everything);
        return;
    }
    scratch.take_in(painted_shown);
    bool too_many = false;
    scratch.for_each_run([&](const ScreenRect& run) {
        if (too_many) return;
        const int32_t right = std::min(run.right, width), bottom = std::min(run.bottom, height);
        if (run.left >= right || run.top >= bottom) return;
        if (out.size() == kMostDamageRects) {
            too_many = true;
            return;
        }
        out.push_back(DamageRect{run.left, run.top, right - run.left, bottom - run.top});
    });
    if (too_many) {
        out.clear();
        out.push_back(everything);
    }
}
