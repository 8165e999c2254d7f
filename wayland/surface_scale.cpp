/*
 * Picks the size a surface's buffer is drawn at. An output counts as fractional only once both its
 * mode and its logical size are known; until then, or without a viewporter, the integer scale
 * decides.
 */
#include "wayland/surface_scale.h"

#include <algorithm>

namespace {

// value * numerator / denominator, rounded to the nearest (halves up), in 64 bits.
int32_t scaled(int32_t value, int32_t numerator, int32_t denominator) {
    const int64_t product = int64_t{value} * numerator;
    // Both sides are doubled so that half the denominator stays whole: 1001 at 1920 / 1280 is
    // 1501.5, and (3843840 + 1280) / 2560 gives 1502.
    return static_cast<int32_t>((2 * product + denominator) / (2 * int64_t{denominator}));
}

}  // namespace

bool OutputScale::fractional() const {
    if (logical_width <= 0 || logical_height <= 0 || device_width <= 0 || device_height <= 0) return false;
    const int64_t scale = std::max(integer_scale, 1);
    // A 1920 mode over 1280 logical at scale 2 differs from 2560, so it is fractional; 3840 over
    // 1920 is not.
    return device_width != logical_width * scale || device_height != logical_height * scale;
}

double OutputScale::across() const {
    if (logical_width <= 0 || device_width <= 0) return std::max(integer_scale, 1);
    return static_cast<double>(device_width) / logical_width;
}

SurfaceGeometry surface_geometry(int32_t logical_width, int32_t logical_height, const OutputScale& output,
                                 bool have_viewporter) {
    SurfaceGeometry geometry;
    if (have_viewporter && output.fractional()) {
        geometry.width = std::max(1, scaled(logical_width, output.device_width, output.logical_width));
        geometry.height = std::max(1, scaled(logical_height, output.device_height, output.logical_height));
        geometry.viewport_width = logical_width;
        geometry.viewport_height = logical_height;
        return geometry;
    }
    geometry.buffer_scale = std::max(output.integer_scale, 1);
    geometry.width = logical_width * geometry.buffer_scale;
    geometry.height = logical_height * geometry.buffer_scale;
    return geometry;
}
