// Long runs pinned by a hash of every spot's bits after every frame and of
// every drawing call: any change to any number shows here, on every
// platform. The pinned values were checked against an independent
// evaluation of the same formulas (tests/reference).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine_settings.h"
#include "sim/random.h"
#include "sim/spot_field.h"
#include "tests/sim/fakes.h"

namespace {

class Fnv1a {
public:
    void add_bytes(uint64_t v) {
        for (int i = 0; i < 8; ++i, v >>= 8) hash = (hash ^ (v & 0xff)) * 0x100000001b3;
    }
    void add(double x) { add_bytes(std::bit_cast<uint64_t>(x)); }
    uint64_t hash = 0xcbf29ce484222325;
};

// Hashes the dots as they come, so a long run keeps no record. Each dot is
// hashed in the form the values were pinned in: as three drawing calls, a
// pen (1001 + its style), a move to its pixel and a line one pixel to the
// right.
class HashingCanvas : public DotCanvas {
public:
    explicit HashingCanvas(Fnv1a& h) : h_(h) {}
    void draw_dots(const FrameDots& frame) override {
        for (std::size_t i = 0; i < frame.count; ++i) {
            const Dot& d = frame.dots[i];
            h_.add_bytes(0x100000000ull | (1001u + static_cast<uint32_t>(d.style)));
            h_.add_bytes(0x200000000ull ^ (uint64_t(uint32_t(d.x)) << 32) ^ uint32_t(d.y));
            h_.add_bytes(0x300000000ull ^ (uint64_t(uint32_t(d.x + 1)) << 32) ^ uint32_t(d.y));
        }
    }

private:
    Fnv1a& h_;
};

struct PinnedRun {
    const char* name;
    ScreenRect area;
    uint32_t seed;
    int frames;
    double dt;
    std::vector<std::pair<std::string, std::string>> settings;
    uint64_t expected;
};

uint64_t run_hash(const PinnedRun& run) {
    EngineSettings engine;
    SpotField field;
    field.apply_area_defaults(run.area);
    for (const auto& [name, text] : run.settings) set_engine_setting(engine, field, name.c_str(), text.c_str());
    seed_random(run.seed);
    field.prepare(run.area);
    Fnv1a h;
    HashingCanvas canvas(h);
    for (int frame = 0; frame < run.frames; ++frame) {
        field.advance_and_draw(canvas, run.dt);
        for (const Spot* s = field.spots; s != nullptr; s = s->next_spot) {
            for (double v : {s->pos_x, s->pos_y, s->pos_z, s->vx, s->vy, s->vz, s->speed}) h.add(v);
        }
        h.add(field.min_speed);
        h.add(field.max_speed);
    }
    h.add(field.spawn_speed_sum);
    return h.hash;
}

TEST(Determinism, LongRunsKeepTheirBits) {
    const PinnedRun runs[] = {
        {"defaults 1152x864", {0, 0, 1152, 864}, 12345u, 600, 1.0, {}, 0x15b6c5dccf7d92e2},
        {"crowded 800x600 at half a frame", {0, 0, 800, 600}, 7u, 300, 0.5,
         {{"dot_num", "400"}, {"radius1", "80"}}, 0x7149afd1561d05e5},
        {"slow frames, strong forces", {0, 0, 640, 480}, 4242u, 300, 2.0,
         {{"dot_num", "150"}, {"spri", "2000"}, {"sott", "9000"}, {"maxstartspd", "9"}}, 0x88b08c89c68594e5},
        {"negative strengths and radii", {0, 0, 1024, 768}, 99u, 200, 1.0,
         {{"dot_num", "120"}, {"spri", "-300"}, {"radius2", "-40"}, {"sott", "-100"}}, 0x72a18dc7a1981441},
        {"tiny preview", {0, 0, 152, 112}, 1u, 500, 1.3333333333333333, {}, 0x14f70876fd0117a6},
    };
    for (const PinnedRun& run : runs) {
        SCOPED_TRACE(run.name);
        EXPECT_EQ(run_hash(run), run.expected) << std::hex << "0x" << run_hash(run);
    }
}

}  // namespace
