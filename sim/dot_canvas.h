#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "sim/colour.h"
#include "sim/colour_ramp.h"

class StepWorkers;

// How a dot looks: a round dot `width` pixels across (at least one), in a
// colour.
struct DotStyle {
    int32_t width = 0;
    Colour colour = 0;
    bool operator==(const DotStyle&) const = default;
};

// The styles of a field's dots by speed: entry 0 for the slowest, entry
// kRampSize - 1 for the fastest.
using DotRamp = std::array<DotStyle, kRampSize>;

// One dot of a frame: the pixel it is centred on, and its entry on the
// frame's ramp (0 to kRampSize - 1), which gives its width and colour. No
// canvas draws a dot whose style is no entry of the ramp.
struct Dot {
    int32_t x;
    int32_t y;
    int32_t style;
    bool operator==(const Dot&) const = default;
};

constexpr bool style_in_ramp(int32_t style) { return static_cast<uint32_t>(style) < kRampSize; }

// The dots of a frame in drawing order (a later dot covers an earlier one),
// handed to a canvas at once with the ramp their styles index.
struct FrameDots {
    const Dot* dots = nullptr;
    std::size_t count = 0;
    const DotRamp* ramp = nullptr;
    StepWorkers* workers = nullptr;              // threads that may share the drawing; null: the caller's alone
    const std::atomic<bool>* abandon = nullptr;  // once true, the dots not yet drawn may be left out

    const DotStyle& style_of(const Dot& dot) const { return (*ramp)[static_cast<std::size_t>(dot.style)]; }
};

// Whether the drawing of a frame's dots is to stop before its dot `drawn`:
// at every 256th, once its abandon flag is set.
inline bool dots_abandoned(const FrameDots& frame, std::size_t drawn) {
    return (drawn & 255) == 255 && frame.abandon != nullptr && frame.abandon->load(std::memory_order_relaxed);
}

// The drawing surface of one frame.
class DotCanvas {
public:
    virtual ~DotCanvas() = default;
    // Draws the dots in their order, each a round dot of its style on its
    // pixel, until the abandon flag is set (looked at every 256 dots, so
    // that a stop cuts a huge frame short). A canvas whose pixels come out
    // the same however the work is shared may share it among the workers.
    virtual void draw_dots(const FrameDots& frame) = 0;
};
