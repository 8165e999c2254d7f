#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/colour.h"
#include "sim/screen_rect.h"

// The page's canvas as the shell draws into it.
class PageCanvas {
public:
    virtual ~PageCanvas() = default;
    // Puts width x height pixels on the canvas, which takes their size:
    // 4 bytes each (red, green, blue, 255), rows top to bottom.
    virtual void put_pixels(const uint8_t* rgba, int32_t width, int32_t height) = 0;
    // Puts parts of a frame of the size put last: the `count` rectangles of
    // `parts` (within the frame, none overlapping), whose pixels `packed`
    // holds one rectangle after another, each row by row, 4 bytes a pixel as
    // put_pixels takes them; outside them the frame is what the canvas
    // shows. `frame` is the whole frame's pixels, for a canvas that needs
    // more of it than the parts.
    virtual void put_parts(const uint8_t* frame, int32_t width, int32_t height, const ScreenRect* parts,
                           std::size_t count, const uint8_t* packed) = 0;
    // Text in a colour over the pixels put last, its top left at (x, y).
    virtual void put_text(int32_t x, int32_t y, const std::string& text, Colour colour) = 0;
};

// 0x00RRGGBB pixels as the canvas's bytes, opaque.
void rgba_of_xrgb(const uint32_t* xrgb, std::size_t count, uint8_t* rgba);
