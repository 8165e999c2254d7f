#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "sim/colour.h"

class StepWorkers;

// An opaque pen handle; 0 is "no pen" (a pen that could not be made).
using PenHandle = std::uintptr_t;

// Makes and deletes the solid pens of the colour ramp: a colour and a width
// each, in whatever form the drawing beneath keeps them.
class PenMaker {
public:
    virtual ~PenMaker() = default;
    virtual PenHandle create_pen(int32_t width, Colour colour) = 0;
    virtual void delete_pen(PenHandle pen) = 0;
};

// One dot of a frame: where and with which pen (0: the pen selected before).
struct CanvasDot {
    int32_t x;
    int32_t y;
    PenHandle pen;
};

// The dots of a frame, handed to a canvas at once.
struct DotList {
    const CanvasDot* dots = nullptr;
    std::size_t count = 0;
    StepWorkers* workers = nullptr;              // threads that may share the drawing; null: the caller's alone
    const std::atomic<bool>* abandon = nullptr;  // once true, the dots not yet drawn may be left out
};

// Whether the drawing of a list is to stop before its dot `drawn`: at every
// 256th, once its abandon flag is set.
bool dots_abandoned(const DotList& list, std::size_t drawn);

// The drawing surface of one frame: a spot is drawn by selecting its pen and
// drawing a one-pixel line from (x, y) to (x + 1, y), which a wide pen with
// round ends turns into a round dot.
class DotCanvas {
public:
    virtual ~DotCanvas() = default;
    // Selecting pen 0 leaves the canvas's current pen in place.
    virtual void select_pen(PenHandle pen) = 0;
    virtual void move_to(int32_t x, int32_t y) = 0;
    virtual void line_to(int32_t x, int32_t y) = 0;
    // Draws the dots in their order, each as select_pen, move_to and a
    // line_to one pixel right, until the list's abandon flag is set (looked
    // at every 256 dots, so that a stop cuts a huge frame short). A canvas
    // whose pixels come out the same however the work is shared may share
    // it among the list's workers.
    virtual void draw_dots(const DotList& list);
};
