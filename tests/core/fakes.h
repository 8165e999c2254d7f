#pragma once
// Recording fakes of the platform interfaces, a reference generator and small
// helpers shared by the core tests.
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sim/colour.h"
#include "sim/dot_canvas.h"
#include "sim/screen_rect.h"
#include "settings/setting_visitor.h"
#include "sim/spot.h"

namespace pd_test {

// Hands out distinct non-zero handles (1001, 1002, ...) in creation order and
// records every creation and deletion. Creations whose ordinal (0-based, over
// the fake's whole life) is listed in `failing` answer 0.
class RecordingPenMaker : public PenMaker {
public:
    struct Created {
        int32_t width;
        Colour colour;
        PenHandle handle;
    };

    PenHandle create_pen(int32_t width, Colour colour) override {
        const std::size_t ordinal = created.size();
        const PenHandle handle = failing.count(ordinal) != 0 ? 0 : static_cast<PenHandle>(1001 + ordinal);
        created.push_back({width, colour, handle});
        if (handle != 0) live.insert(handle);
        return handle;
    }

    void delete_pen(PenHandle pen) override {
        deleted.push_back(pen);
        if (live.erase(pen) == 0) bad_deletes.push_back(pen);
    }

    std::vector<Created> created;
    std::vector<PenHandle> deleted;
    std::vector<PenHandle> bad_deletes;  // handles deleted that were not live
    std::set<PenHandle> live;
    std::set<std::size_t> failing;
};

// Records every canvas call in order.
class RecordingCanvas : public DotCanvas {
public:
    enum class Kind { select, move, line };
    struct Call {
        Kind kind;
        PenHandle pen;  // select only
        int32_t x;      // move and line only
        int32_t y;
        bool operator==(const Call&) const = default;
        friend void PrintTo(const Call& c, std::ostream* os) {
            if (c.kind == Kind::select)
                *os << "select_pen(" << c.pen << ")";
            else
                *os << (c.kind == Kind::move ? "move_to(" : "line_to(") << c.x << ", " << c.y << ")";
        }
    };

    void select_pen(PenHandle pen) override { calls.push_back({Kind::select, pen, 0, 0}); }
    void move_to(int32_t x, int32_t y) override { calls.push_back({Kind::move, 0, x, y}); }
    void line_to(int32_t x, int32_t y) override { calls.push_back({Kind::line, 0, x, y}); }

    std::vector<Call> calls;
};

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
