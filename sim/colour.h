#pragma once
#include <cstdint>

// A colour as the settings store it: red in bits 0-7, green 8-15, blue 16-23.
using Colour = uint32_t;

constexpr Colour make_colour(uint32_t red, uint32_t green, uint32_t blue) {
    return (red & 0xFFu) | ((green & 0xFFu) << 8) | ((blue & 0xFFu) << 16);
}
constexpr uint32_t colour_red(Colour c) { return c & 0xFFu; }
constexpr uint32_t colour_green(Colour c) { return (c >> 8) & 0xFFu; }
constexpr uint32_t colour_blue(Colour c) { return (c >> 16) & 0xFFu; }

// The light green of the frame-rate and load overlay.
constexpr Colour kOverlayColour = make_colour(128, 255, 128);
