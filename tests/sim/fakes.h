#pragma once
// Recording fakes of the platform interfaces, a reference generator and small
// helpers shared by the core tests.
#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "sim/colour.h"
#include "sim/colour_ramp.h"
#include "sim/dot_canvas.h"
#include "sim/screen_rect.h"
#include "sim/sim_params.h"
#include "settings/setting_visitor.h"
#include "sim/spot.h"

namespace pd_test {

// Records every dot drawn, in order, and each list of dots handed over.
class RecordingCanvas : public DotCanvas {
public:
    void draw_dots(const FrameDots& frame) override {
        lists.push_back(List{frame.count, frame.ramp, frame.workers});
        for (std::size_t i = 0; i < frame.count; ++i) {
            if (dots_abandoned(frame, i)) return;
            dots.push_back(frame.dots[i]);
        }
    }

    struct List {
        std::size_t count;
        const DotRamp* ramp;
        StepWorkers* workers;
    };
    std::vector<Dot> dots;
    std::vector<List> lists;
};

// The ramp a field prepared with these parameters holds: every style
// dot_size wide, in the colours from color1 toward color2.
inline DotRamp ramp_of(const SimParams& params) {
    const std::array<Colour, kRampSize> colours = ramp_colours(params.color1, params.color2);
    DotRamp ramp{};
    for (std::size_t i = 0; i < kRampSize; ++i) ramp[i] = DotStyle{params.dot_size, colours[i]};
    return ramp;
}

// A visitor context that records every (name, text) pair.
struct VisitRecord {
    std::vector<std::pair<std::string, std::string>> pairs;
};

inline void record_visit(const char* name, const char* text, void* context) {
    auto* record = static_cast<VisitRecord*>(context);
    record->pairs.emplace_back(name, text);
}

// The generator, written from its description: state =
// state * 214013 + 2531011 (mod 2^32), answer bits 16 to 30.
struct ReferenceRandom {
    uint32_t state;
    uint32_t next() {
        state = state * 214013u + 2531011u;
        return (state >> 16) & 0x7FFFu;
    }
};

// The multiplicative inverse of an odd number modulo 2^32 (Newton iteration).
constexpr uint32_t inverse_mod_2_32(uint32_t a) {
    uint32_t x = a;  // correct to 3 bits for odd a
    for (int i = 0; i < 5; ++i) x = x * (2u - a * x);
    return x;
}

// The seed from which `steps` draws leave the generator in the state
// `target`: the generator stepped backwards.
constexpr uint32_t seed_reaching_state(uint32_t target, int steps) {
    constexpr uint32_t inv = inverse_mod_2_32(214013u);
    uint32_t s = target;
    for (int i = 0; i < steps; ++i) s = (s - 2531011u) * inv;
    return s;
}

// A state whose draw is `value` (bits 16 to 30; the other bits chosen 0).
constexpr uint32_t state_drawing(uint32_t value) { return (value & 0x7FFFu) << 16; }

// Spots allocated with new and linked in order; the field deletes them.
inline Spot* make_spot(double x, double y, double vx, double vy, double speed) {
    Spot* s = new Spot;
    s->pos_x = x;
    s->pos_y = y;
    s->vx = vx;
    s->vy = vy;
    s->speed = speed;
    return s;
}

inline std::vector<Spot*> list_nodes(Spot* head) {
    std::vector<Spot*> nodes;
    for (Spot* s = head; s != nullptr; s = s->next_spot) nodes.push_back(s);
    return nodes;
}

inline Spot* link_spots(const std::vector<Spot*>& nodes) {
    for (std::size_t i = 0; i + 1 < nodes.size(); ++i) nodes[i]->next_spot = nodes[i + 1];
    if (!nodes.empty()) nodes.back()->next_spot = nullptr;
    return nodes.empty() ? nullptr : nodes.front();
}

}  // namespace pd_test
