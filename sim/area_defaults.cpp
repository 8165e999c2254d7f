#include <cmath>

#include "sim/sim_params.h"
#include "sim/truncate.h"

SimParams area_defaults(const ScreenRect& area) {
    const int32_t width = wrapping_subtract(area.right, area.left);
    const int32_t height = wrapping_subtract(area.bottom, area.top);
    const int32_t pixels = wrapping_multiply(width, height);
    // The area as a fraction of 1152 x 864 (the constant is the double nearest 1/995328).
    const double s = static_cast<double>(pixels) * 1.0046939300411523e-6;

    SimParams p;
    p.dot_num = 50;
    p.radius1 = std::sqrt(s * 2500);
    p.radius2 = std::sqrt(s * 625);
    const int32_t size = truncate_to_int32(std::sqrt(s * 100));
    p.dot_size = size <= 0 ? 1 : size;
    p.color1 = 0x00647D7D;
    p.color2 = 0x001EFFFF;
    p.sott = s * 3000;
    p.spri = s * 300;
    p.minstartspd = std::sqrt(s * 0.010000000000000002);
    p.maxstartspd = std::sqrt(s * 9);
    return p;
}
