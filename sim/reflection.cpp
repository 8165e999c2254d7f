#include "sim/reflection.h"

#include <cmath>

#include "sim/truncate.h"

namespace {

// One pass of the two wall tests; true when either fired.
bool reflect_once(double& position, double& velocity, double margin, double extent, double doubled_extent) {
    bool reflected = false;
    if (margin > position) {
        position = (margin + margin) - position;
        velocity = std::fabs(velocity);
        reflected = true;
    }
    if (extent < margin + position) {
        position = doubled_extent - margin - margin - position;
        velocity = -std::fabs(velocity);
        reflected = true;
    }
    return reflected;
}

bool reflect_repeatedly(double& position, double& velocity, double margin, double extent, double doubled_extent) {
    for (int pass = 0; pass < kExactReflectionPasses; ++pass) {
        if (!reflect_once(position, velocity, margin, extent, doubled_extent)) return true;
    }
    return false;
}

// Mirrors a finite position lying beyond the walls into the free span in one
// go: the unfolded path has period twice the span, and the parity of the
// segment it ends in tells which wall it met last.
void fold_into_span(double& position, double& velocity, double low, double high) {
    const double span = high - low;
    const double period = span + span;
    const bool came_from_above = position > high;
    double t = std::fmod(position - low, period);
    if (t < 0) t += period;
    const bool same_orientation = t <= span;
    position = same_orientation ? low + t : low + (period - t);
    velocity = came_from_above == same_orientation ? std::fabs(velocity) : -std::fabs(velocity);
}

}  // namespace

void reflect_axis(double& position, double& velocity, double margin, int32_t extent) {
    const double wall = static_cast<double>(extent);
    const double doubled_wall = static_cast<double>(wrapping_multiply(2, extent));
    if (reflect_repeatedly(position, velocity, margin, wall, doubled_wall)) return;

    const double low = margin;
    const double high = wall - margin;
    const double centre = wall * 0.5;
    if (!std::isfinite(position) || !(low < high)) {
        position = centre;
        return;
    }
    fold_into_span(position, velocity, low, high);
    if (!reflect_repeatedly(position, velocity, margin, wall, doubled_wall)) position = centre;
}
