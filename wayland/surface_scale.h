#pragma once
#include <cstdint>

// How an output's device pixels stand to its logical size: wl_output's
// integer scale, its current mode, and the logical size xdg_output gives
// (0 while unknown). A fractional scale (1.5: a 1920 x 1080 mode is
// 1280 x 720 logical, and wl_output says 2) shows as a mode that is not
// the logical size times the integer scale.
struct OutputScale {
    int32_t integer_scale = 1;
    int32_t device_width = 0;  // the mode, in the logical size's orientation
    int32_t device_height = 0;
    int32_t logical_width = 0;
    int32_t logical_height = 0;

    bool fractional() const;
    // The scale as device pixels per logical pixel across (1 where unknown).
    double across() const;
};

// What a surface of a logical size is drawn at: its buffer in device
// pixels, the buffer scale, and the viewport's destination (0 x 0: no
// viewport), which the compositor then maps to the output's pixels one to one.
struct SurfaceGeometry {
    int32_t width = 0;
    int32_t height = 0;
    int32_t buffer_scale = 1;
    int32_t viewport_width = 0;
    int32_t viewport_height = 0;

    bool operator==(const SurfaceGeometry&) const = default;
};

// On a fractional output, with a viewporter: a buffer of the surface's size
// in the output's device pixels (the logical size times the mode's ratio
// to the output's logical size, rounded; exactly the mode for a surface of
// the output's logical size), buffer scale 1 and the viewport's destination
// at the logical size. Otherwise the logical size times the integer scale,
// at that buffer scale, no viewport.
SurfaceGeometry surface_geometry(int32_t logical_width, int32_t logical_height, const OutputScale& output,
                                 bool have_viewporter);
