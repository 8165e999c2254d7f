#pragma once
#include <cstdint>

#include "sim/colour.h"
#include "sim/screen_rect.h"

// The ten settable parameters of the simulation, in their enumeration order.
// No range is enforced on any of them.
struct SimParams {
    int32_t dot_num = 0;       // number of spots
    int32_t dot_size = 0;      // pen width in pixels; half of it is the wall margin
    Colour color1 = 0;         // slowest spots, start of the ramp
    Colour color2 = 0;         // colour the ramp runs toward
    double radius1 = 0.0;      // attraction radius in pixels
    double radius2 = 0.0;      // repulsion radius in pixels
    double sott = 0.0;         // repulsion strength
    double spri = 0.0;         // attraction strength
    double minstartspd = 0.0;  // spawn speeds, pixels per 1/60 s
    double maxstartspd = 0.0;
};

// The reference screen the defaults are scaled from; also the area whose
// defaults a field holds before its owner gives it any.
constexpr ScreenRect kReferenceScreen{0, 0, 1152, 864};

// The parameters scaled to the size of an area.
SimParams area_defaults(const ScreenRect& area);
