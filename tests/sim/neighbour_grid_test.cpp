// The neighbour grid against the plain loop over every pair: identical bits
// for every field of every spot, step after step, on many kinds of field.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "sim/random.h"
#include "sim/spot_field.h"
#include "tests/sim/fakes.h"

namespace {

struct Twin {
    StepWorkers workers;  // the fast field's
    SpotField fast;
    SpotField reference;
};

// A small deterministic generator for the fixtures (not the field's own).
struct Lcg {
    uint64_t state;
    double unit() {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<double>(state >> 11) * 0x1p-53;
    }
};

using Shaper = std::function<void(Spot&, int index, Lcg&)>;

struct GridCase {
    const char* name;
    ScreenRect area;
    int spots;
    double radius1, radius2, spri, sott;
    int steps;
    double dt;
    Shaper shape;  // rewrites the spawned spots; empty keeps the spawn
};

// Thread counts of the grid's step under test: one, a few, an odd seven and
// every hardware thread; fields of 64 spots or more are split.
std::vector<int> thread_counts() {
    std::vector<int> counts{1, 2, 3, 7};
    const int hardware = static_cast<int>(std::thread::hardware_concurrency());
    if (hardware > 0 && hardware != 1 && hardware != 2 && hardware != 3 && hardware != 7) counts.push_back(hardware);
    return counts;
}

// Every vector width this CPU runs.
std::vector<VectorWidth> vector_widths() {
    std::vector<VectorWidth> widths;
    for (VectorWidth w : {VectorWidth::sse2, VectorWidth::avx2, VectorWidth::avx512})
        if (vector_width_supported(w)) widths.push_back(w);
    return widths;
}

// Lists of threaded_minimum spots or more are split over the threads, and
// on one thread summed a group at a time where the width's groups are wide
// enough; shorter ones step in list order.
void prepare_twin(Twin& twin, const GridCase& c, uint32_t seed, int threads, VectorWidth width,
                  std::size_t threaded_minimum) {
    ASSERT_EQ(twin.fast.use_vector_width(width), width);
    twin.fast.take_step_threads(threads);
    // Odd thread counts and small fields move their spots on the threads
    // too, so that both ways of moving meet the plain loop.
    twin.fast.take_thread_thresholds(threaded_minimum, threads % 2 == 1 ? 64 : GridStep::kSharedSpotWorkMinimum);
    for (SpotField* field : {&twin.fast, &twin.reference}) {
        field->apply_area_defaults(c.area);
        field->params.dot_num = c.spots;
        field->params.radius1 = c.radius1;
        field->params.radius2 = c.radius2;
        field->params.spri = c.spri;
        field->params.sott = c.sott;
        seed_random(seed);
        field->prepare(c.area);
        if (c.shape) {
            Lcg lcg{seed};
            int i = 0;
            for (Spot* s = field->spots; s != nullptr; s = s->next_spot) c.shape(*s, i++, lcg);
        }
    }
    twin.workers.resize(twin.fast.step_threads_wanted());
}

bool same_bits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// The first difference between the two fields, or empty.
std::string first_difference(const SpotField& a, const SpotField& b) {
    const Spot* s = a.spots;
    const Spot* t = b.spots;
    for (int i = 0; s != nullptr && t != nullptr; ++i, s = s->next_spot, t = t->next_spot) {
        const double fa[] = {s->pos_x, s->pos_y, s->pos_z, s->vx, s->vy, s->vz, s->speed};
        const double fb[] = {t->pos_x, t->pos_y, t->pos_z, t->vx, t->vy, t->vz, t->speed};
        for (int k = 0; k < 7; ++k)
            if (!same_bits(fa[k], fb[k]))
                return "spot " + std::to_string(i) + " field " + std::to_string(k) + ": " + std::to_string(fa[k]) +
                       " vs " + std::to_string(fb[k]);
    }
    if ((s == nullptr) != (t == nullptr)) return "lists differ in length";
    if (!same_bits(a.min_speed, b.min_speed) || !same_bits(a.max_speed, b.max_speed)) return "speed range differs";
    return "";
}

void expect_same_steps(const GridCase& c, uint32_t seed, int threads, VectorWidth width,
                       std::size_t threaded_minimum = 64) {
    Twin twin;
    prepare_twin(twin, c, seed, threads, width, threaded_minimum);
    for (int step = 0; step < c.steps; ++step) {
        twin.fast.step(c.dt, &twin.workers);
        twin.reference.step_reference(c.dt);
        const std::string difference = first_difference(twin.fast, twin.reference);
        ASSERT_EQ(difference, "") << c.name << ", seed " << seed << ", " << threads << " threads, "
                                  << vector_width_name(width) << ", threaded from " << threaded_minimum
                                  << ", step " << step;
    }
}

// Positions on the lines of a lattice of the given pitch: spots on cell
// borders and pairs exactly a radius apart.
Shaper on_lattice(double pitch, int columns) {
    return [pitch, columns](Spot& s, int i, Lcg&) {
        s.pos_x = 10 + pitch * (i % columns);
        s.pos_y = 10 + pitch * ((i / columns) % columns);
    };
}

// Pairs far from one another, at rest (velocities -0), each on a vertical or
// a horizontal line, inside one radius or both: the impulse of a pair has a
// zero component, and whether each spot's -0 stays -0 shows whether its
// impulse was taken with the earlier spot of the pair first.
Shaper lone_pairs_at_rest() {
    return [](Spot& s, int i, Lcg&) {
        const int pair = i / 2;
        const double apart = (i % 2) * (pair % 4 < 2 ? 10.0 : 30.0);
        s.pos_x = 50 + 100 * (pair % 9) + (pair % 2 == 0 ? 0.0 : apart);
        s.pos_y = 50 + 100 * ((pair / 9) % 9) + (pair % 2 == 0 ? apart : 0.0);
        s.vx = s.vy = -0.0;
        s.speed = 0.0;
    };
}

// Two crowded rows far apart, at rest (velocities -0), every fifth spot on
// its predecessor's point: every partner of a spot shares its row, so each
// impulse's y component is a zero. Where every pair repels, that zero is
// -0 taken with the earlier spot first and +0 the other way round, and a
// spot's vy stays -0 only while it takes -0 alone: it shows for every spot
// whether each impulse was taken in the reference's orientation, in lists
// longer than the candidates taken at a time.
Shaper crowded_rows_at_rest(double pitch) {
    return [pitch](Spot& s, int i, Lcg&) {
        int k = i / 2;
        if (k % 5 == 4) --k;
        s.pos_x = 20 + pitch * k;
        s.pos_y = i % 2 == 0 ? 60 : 220;
        s.vx = s.vy = -0.0;
        s.speed = 0.0;
    };
}

// Clumps of spots on a few points, several exactly coincident.
Shaper clumped(int clumps) {
    return [clumps](Spot& s, int i, Lcg& lcg) {
        const int k = i % clumps;
        s.pos_x = 100 + 37.0 * k;
        s.pos_y = 80 + 23.0 * (k % 5);
        if (i % 3 != 0) {
            s.pos_x += lcg.unit() * 6 - 3;
            s.pos_y += lcg.unit() * 6 - 3;
        }
    };
}

// A few spots at non-finite or far-off positions among ordinary ones.
Shaper with_outcasts() {
    return [](Spot& s, int i, Lcg&) {
        const double inf = std::numeric_limits<double>::infinity();
        switch (i % 37) {
            case 3: s.pos_x = std::numeric_limits<double>::quiet_NaN(); break;
            case 7: s.pos_y = inf; break;
            case 11: s.pos_x = -inf; break;
            case 13: s.pos_x = -5000.0; break;
            case 17: s.pos_y = 1e6; break;
            default: break;
        }
    };
}

std::vector<GridCase> grid_cases() {
    const double inf = std::numeric_limits<double>::infinity();
    return {
        {"defaults, many spots", {0, 0, 1920, 1080}, 2000, 72.2, 36.1, 625, 6250, 3, 1.0, {}},
        {"defaults settled", {0, 0, 800, 600}, 600, 34.7, 17.4, 144.7, 1446.8, 300, 1.0, {}},
        {"small field, big radii", {0, 0, 300, 200}, 300, 120, 60, 500, 2000, 20, 1.0, {}},
        {"radius larger than the area", {0, 0, 400, 300}, 200, 900, 10, 50, 100, 5, 1.0, {}},
        {"both radii 0", {0, 0, 640, 480}, 500, 0, 0, 300, 3000, 5, 1.0, {}},
        {"repulsion radius larger", {0, 0, 640, 480}, 800, 20, 45, 300, 3000, 10, 0.5, {}},
        {"negative radii and strengths", {0, 0, 640, 480}, 800, -40, -25, -300, -3000, 10, 2.0, {}},
        {"tiny radii", {0, 0, 640, 480}, 800, 1e-3, 1e-200, 300, 3000, 5, 1.0, {}},
        {"infinite radius", {0, 0, 200, 200}, 100, inf, 5, 1, 1, 3, 1.0, {}},
        {"NaN radius", {0, 0, 640, 480}, 300, std::nan(""), 30, 300, 3000, 3, 1.0, {}},
        {"lattice at the radius", {0, 0, 1000, 1000}, 900, 25, 12.5, 300, 3000, 4, 1.0, on_lattice(25, 30)},
        {"lattice at half the radius", {0, 0, 1000, 1000}, 900, 50, 25, 300, 3000, 4, 1.0, on_lattice(25, 30)},
        {"lone pairs at rest", {0, 0, 1000, 1000}, 160, 50, 25, 300, 3000, 2, 1.0, lone_pairs_at_rest()},
        {"coincident clumps", {0, 0, 800, 600}, 700, 50, 25, 300, 3000, 6, 1.0, clumped(9)},
        {"outcasts", {0, 0, 800, 600}, 500, 50, 25, 300, 3000, 3, 1.0, with_outcasts()},
        {"few spots", {0, 0, 800, 600}, 70, 200, 25, 300, 3000, 30, 1.0, {}},
        {"wide flat area", {0, 0, 16000, 20}, 1500, 30, 15, 300, 3000, 10, 1.0, {}},
        {"zero time step", {0, 0, 800, 600}, 400, 50, 25, 300, 3000, 5, 0.0, {}},
        {"crowded cells", {0, 0, 400, 300}, 3001, 40, 20, 300, 3000, 3, 1.0, {}},
        {"crowded rows at rest", {0, 0, 400, 300}, 1201, 10, 40, 300, 3000, 2, 1.0, crowded_rows_at_rest(0.25)},
    };
}

TEST(NeighbourGrid, SameBitsAsThePlainLoop) {
    for (VectorWidth width : vector_widths())
        for (int threads : thread_counts())
            for (const GridCase& c : grid_cases())
                for (uint32_t seed : {1u, 2024u}) expect_same_steps(c, seed, threads, width);
}

// On one thread the same fields in list order at every width, the threaded
// minimum above their size (where the test above sums them a group at a
// time at the widths that do so).
TEST(NeighbourGrid, OneThreadInListOrderSameBitsAsThePlainLoop) {
    for (VectorWidth width : vector_widths())
        for (const GridCase& c : grid_cases())
            for (uint32_t seed : {1u, 2024u}) expect_same_steps(c, seed, 1, width, 1u << 20);
}

// Fields as the saver makes them, around the threaded minimum, on one
// thread with the grid's own thresholds: below it the step in list order,
// from it on a group at a time where the width does so.
TEST(NeighbourGrid, OneThreadLongFieldsAtTheDefaultsSameBitsAsThePlainLoop) {
    const ScreenRect area{0, 0, 1920, 1080};
    for (VectorWidth width : vector_widths())
        for (int spots : {static_cast<int>(GridStep::kThreadedMinimumSpots) - 1,
                          static_cast<int>(GridStep::kThreadedMinimumSpots), 9000})
            for (uint32_t seed : {3u, 41u}) {
                Twin twin;
                ASSERT_EQ(twin.fast.use_vector_width(width), width);
                for (SpotField* field : {&twin.fast, &twin.reference}) {
                    field->apply_area_defaults(area);
                    field->params.dot_num = spots;
                    seed_random(seed);
                    field->prepare(area);
                }
                for (int step = 0; step < 2; ++step) {
                    twin.fast.step(1.0);
                    twin.reference.step_reference(1.0);
                    ASSERT_EQ(first_difference(twin.fast, twin.reference), "")
                        << spots << " spots, seed " << seed << ", " << vector_width_name(width) << ", step " << step;
                }
            }
}

TEST(NeighbourGrid, RandomFieldsStepAfterStep) {
    Lcg pick{77};
    for (int trial = 0; trial < 40; ++trial) {
        const int32_t w = 50 + static_cast<int32_t>(pick.unit() * 2000);
        const int32_t h = 50 + static_cast<int32_t>(pick.unit() * 1200);
        const int spots = 1 + static_cast<int>(pick.unit() * pick.unit() * 3000);
        const double extent = std::max(w, h);
        const double r1 = (pick.unit() * 1.2 - 0.1) * extent * pick.unit();
        const double r2 = (pick.unit() * 1.2 - 0.1) * extent * pick.unit() * 0.5;
        const double spri = (pick.unit() * 2 - 0.3) * 2000;
        const double sott = (pick.unit() * 2 - 0.3) * 9000;
        const double dt = 0.25 + pick.unit() * 2;
        const int steps = 1 + static_cast<int>(pick.unit() * 8);
        const GridCase c{"random", {0, 0, w, h}, spots, r1, r2, spri, sott, steps, dt, {}};
        SCOPED_TRACE("trial " + std::to_string(trial) + ": " + std::to_string(w) + "x" + std::to_string(h) + ", " +
                     std::to_string(spots) + " spots, radii " + std::to_string(r1) + " " + std::to_string(r2));
        // Every thread count and every width in turn over the trials.
        const std::vector<int> counts = thread_counts();
        const std::vector<VectorWidth> widths = vector_widths();
        expect_same_steps(c, 1000u + static_cast<uint32_t>(trial), counts[trial % counts.size()],
                          widths[(trial / counts.size()) % widths.size()]);
    }
}

TEST(NeighbourGrid, BuffersAreSizedByTheSpotCount) {
    // The step in list order alone: lists shorter than the threaded minimum.
    GridStep grid;
    grid.reserve(10000, 1, 30000);
    const std::size_t bytes = grid.buffer_bytes();
    // Linear in the spots: each spot is listed, with its position, in the
    // neighbourhoods of the nine cells around it (180 bytes), beside a few
    // arrays by spot and by cell.
    GridStep larger;
    larger.reserve(20000, 1, 30000);
    const std::size_t per_spot = (larger.buffer_bytes() - bytes) / 10000;
    EXPECT_EQ(larger.buffer_bytes() - bytes, 10000 * per_spot);
    EXPECT_GT(per_spot, 180u);
    EXPECT_LT(per_spot, 320u);
}

TEST(NeighbourGrid, ALongerListThanReservedFallsBackToThePlainLoop) {
    GridStep grid;
    grid.reserve(2);
    std::vector<Spot*> nodes;
    for (int i = 0; i < 3; ++i) nodes.push_back(pd_test::make_spot(10.0 * i, 0, 0, 0, 0));
    Spot* head = pd_test::link_spots(nodes);
    EXPECT_FALSE(grid.apply_pair_impulses(head, PairForces{400, 100, 1, 1}));
    for (Spot* s : nodes) {
        EXPECT_EQ(s->vx, 0.0);
        delete s;
    }
}

TEST(NeighbourGrid, WithoutRoomForItsBuffersEveryStepFallsBackToThePlainLoop) {
    GridStep grid;
    grid.reserve(100);
    grid.reserve(std::vector<double>().max_size() + 1);
    EXPECT_EQ(grid.buffer_bytes(), 0u);
    std::vector<Spot*> nodes;
    for (int i = 0; i < 80; ++i) nodes.push_back(pd_test::make_spot(3.0 * i, 0, 0, 0, 0));
    Spot* head = pd_test::link_spots(nodes);
    EXPECT_FALSE(grid.apply_pair_impulses(head, PairForces{400, 100, 1, 1}));
    for (Spot* s : nodes) delete s;
}

}  // namespace

namespace {

// A prepared full-screen field of `spots` spots from `seed`, and its forces.
struct FullScreenField {
    FullScreenField(int32_t spots, uint32_t seed) {
        const ScreenRect area{0, 0, 1920, 1080};
        field.apply_area_defaults(area);
        field.params.dot_num = spots;
        seed_random(seed);
        field.prepare(area);
        forces = PairForces{field.params.radius1 * field.params.radius1,
                            field.params.radius2 * field.params.radius2, field.params.spri, field.params.sott};
    }
    SpotField field;
    PairForces forces{};
};

// The oracle above proves nothing if every case fell back to the plain loop.
TEST(NeighbourGrid, ServesOrdinaryFields) {
    FullScreenField f(2000, 5);
    GridStep grid;
    grid.reserve(2000);
    EXPECT_TRUE(grid.apply_pair_impulses(f.field.spots, f.forces));
}

}  // namespace

namespace {

// The thread-count cases above prove little if the steps never split.
TEST(NeighbourGrid, LargeFieldsSplitOverTheThreadsAndCountEachPairOnce) {
    FullScreenField f(3000, 9);
    SpotField& field = f.field;
    const PairForces& forces = f.forces;
    GridStep one, four;
    one.reserve(3000, 1);
    four.reserve(3000, 4, 64);
    StepWorkers workers;
    workers.resize(four.workers_wanted());
    std::vector<Spot> before;
    for (const Spot* s = field.spots; s != nullptr; s = s->next_spot) before.push_back(*s);
    ASSERT_TRUE(one.apply_pair_impulses(field.spots, forces));
    // Back to the same velocities for the second grid.
    std::size_t i = 0;
    for (Spot* s = field.spots; s != nullptr; s = s->next_spot, ++i) {
        s->vx = before[i].vx;
        s->vy = before[i].vy;
        s->speed = before[i].speed;
    }
    ASSERT_TRUE(four.apply_pair_impulses(field.spots, forces, &workers));
    EXPECT_EQ(one.last_step_workers(), 1);
    EXPECT_EQ(four.last_step_workers(), 4);
    std::size_t plain_pairs = 0;
    for (std::size_t a = 0; a < before.size(); ++a)
        for (std::size_t b = a + 1; b < before.size(); ++b) {
            const double dx = before[a].pos_x - before[b].pos_x, dy = before[a].pos_y - before[b].pos_y;
            plain_pairs += pair_interacts(dx * dx + dy * dy, forces) ? 1 : 0;
        }
    EXPECT_GT(plain_pairs, 3000u);
    EXPECT_EQ(one.last_step_pairs(), plain_pairs);
    EXPECT_EQ(four.last_step_pairs(), plain_pairs);
}

// A split grid's own buffers count too: for every spot a member (its
// position and list index), the velocity summed for it, its touch mark, its
// rank in its cell, its speed and its room in the workers' cell counts.
// A list of the threaded minimum or more has them on one thread too (it may
// be summed a group at a time there), without the workers' counts.
TEST(NeighbourGrid, TheSplitStepsBuffersAreMeasured) {
    GridStep one, one_long, four;
    one.reserve(10000, 1, 20000);
    one_long.reserve(10000, 1);
    four.reserve(10000, 4);
    const std::size_t per_spot = (2 * sizeof(double) + 4) + 2 * sizeof(double) + 1 + 4 + sizeof(double) + 4;
    EXPECT_GE(four.buffer_bytes(), one.buffer_bytes() + 10000 * per_spot);
    EXPECT_GE(one_long.buffer_bytes(), one.buffer_bytes() + 10000 * (per_spot - 4));
    EXPECT_LT(one_long.buffer_bytes(), four.buffer_bytes());
}

// A reserve that fails releases the split step's buffers as well, and the
// next one that succeeds makes the grid split again, with the bits of one
// thread.
TEST(NeighbourGrid, ASplitGridThatCouldNotReserveServesAgainOnceItCan) {
    FullScreenField f(3000, 11);
    SpotField& field = f.field;
    GridStep grid, one;
    StepWorkers workers;
    workers.resize(4);
    grid.reserve(3000, 4, 64);
    grid.reserve(std::vector<double>().max_size() + 1, 4, 64);
    EXPECT_EQ(grid.buffer_bytes(), 0u);
    EXPECT_FALSE(grid.apply_pair_impulses(field.spots, f.forces, &workers));
    grid.reserve(3000, 4, 64);
    one.reserve(3000, 1);
    std::vector<Spot> before;
    for (const Spot* s = field.spots; s != nullptr; s = s->next_spot) before.push_back(*s);
    ASSERT_TRUE(one.apply_pair_impulses(field.spots, f.forces));
    std::vector<Spot> by_one;
    std::size_t i = 0;
    for (Spot* s = field.spots; s != nullptr; s = s->next_spot, ++i) {
        by_one.push_back(*s);
        s->vx = before[i].vx;
        s->vy = before[i].vy;
        s->speed = before[i].speed;
    }
    ASSERT_TRUE(grid.apply_pair_impulses(field.spots, f.forces, &workers));
    EXPECT_EQ(grid.last_step_workers(), 4);
    i = 0;
    for (const Spot* s = field.spots; s != nullptr; s = s->next_spot, ++i) {
        EXPECT_TRUE(same_bits(s->vx, by_one[i].vx) && same_bits(s->vy, by_one[i].vy) &&
                    same_bits(s->speed, by_one[i].speed))
            << "spot " << i;
        if (HasFailure()) return;
    }
}

TEST(NeighbourGrid, AnAbandonedThreadedStepChangesNothing) {
    FullScreenField f(3000, 10);
    SpotField& field = f.field;
    const PairForces& forces = f.forces;
    GridStep grid;
    grid.reserve(3000, 4, 64);
    StepWorkers workers;
    workers.resize(4);
    std::vector<Spot> before;
    for (const Spot* s = field.spots; s != nullptr; s = s->next_spot) before.push_back(*s);
    const std::atomic<bool> abandon{true};
    EXPECT_TRUE(grid.apply_pair_impulses(field.spots, forces, &workers, &abandon));
    EXPECT_EQ(grid.last_step_workers(), 4);
    std::size_t i = 0;
    for (const Spot* s = field.spots; s != nullptr; s = s->next_spot, ++i) {
        EXPECT_TRUE(same_bits(s->vx, before[i].vx) && same_bits(s->vy, before[i].vy) &&
                    same_bits(s->speed, before[i].speed))
            << "spot " << i;
        if (HasFailure()) return;
    }
}

// The step makes no thread: it splits its work among the shares of the pool
// it is handed, no more than it reserved for, and runs on the caller alone
// where it is handed none; the bits are the same every way.
TEST(NeighbourGrid, AStepSplitsOnlyOverTheWorkersItIsHanded) {
    FullScreenField f(3000, 12);
    SpotField& field = f.field;
    std::vector<Spot> before;
    for (const Spot* s = field.spots; s != nullptr; s = s->next_spot) before.push_back(*s);
    const auto restore = [&] {
        std::size_t i = 0;
        for (Spot* s = field.spots; s != nullptr; s = s->next_spot, ++i) {
            s->vx = before[i].vx;
            s->vy = before[i].vy;
            s->speed = before[i].speed;
        }
    };
    StepWorkers two, eight;
    two.resize(2);
    eight.resize(8);
    const struct {
        const char* what;
        StepWorkers* workers;
        int split;
    } cases[] = {{"no pool: the caller alone", nullptr, 1},
                 {"a smaller pool: all of it", &two, 2},
                 {"a larger pool: the room's four", &eight, 4}};
    std::vector<Spot> first;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GridStep grid;
        grid.reserve(3000, 4, 64);
        EXPECT_EQ(grid.workers_wanted(), 4);
        restore();
        ASSERT_TRUE(grid.apply_pair_impulses(field.spots, f.forces, c.workers));
        EXPECT_EQ(grid.last_step_workers(), c.split);
        std::vector<Spot> after;
        for (const Spot* s = field.spots; s != nullptr; s = s->next_spot) after.push_back(*s);
        if (first.empty()) {
            first = after;
            continue;
        }
        for (std::size_t i = 0; i < after.size(); ++i)
            ASSERT_TRUE(same_bits(after[i].vx, first[i].vx) && same_bits(after[i].vy, first[i].vy) &&
                        same_bits(after[i].speed, first[i].speed))
                << "spot " << i;
    }
}

// A field wants threads for its steps only where it holds enough spots, and
// then as many as it was told.
TEST(NeighbourGrid, AFieldWantsStepThreadsOnlyForEnoughSpots) {
    for (const auto& [spots, wanted] : {std::pair{4999, 1}, std::pair{5000, 6}, std::pair{0, 1}}) {
        SCOPED_TRACE(spots);
        SpotField field;
        field.apply_area_defaults({0, 0, 1920, 1080});
        field.params.dot_num = spots;
        field.take_step_threads(6);
        field.prepare({0, 0, 1920, 1080});
        EXPECT_EQ(field.step_threads_wanted(), wanted);
        field.use_step_threads(3);
        EXPECT_EQ(field.step_threads_wanted(), wanted == 1 ? 1 : 3);
    }
}

}  // namespace


namespace {

// A width the CPU lacks is never run: the grid takes the widest below it.
TEST(NeighbourGrid, AWidthTheCpuLacksFallsBackToOneItRuns) {
    GridStep grid;
    for (VectorWidth wanted : {VectorWidth::sse2, VectorWidth::avx2, VectorWidth::avx512}) {
        const VectorWidth taken = grid.use_vector_width(wanted);
        EXPECT_TRUE(vector_width_supported(taken)) << vector_width_name(wanted);
        EXPECT_LE(static_cast<int>(taken), static_cast<int>(wanted));
        if (vector_width_supported(wanted)) {
            EXPECT_EQ(taken, wanted);
        }
        EXPECT_EQ(grid.vector_width(), taken);
    }
    EXPECT_TRUE(vector_width_supported(VectorWidth::sse2));
}

TEST(VectorWidth, NamesRoundTrip) {
    for (VectorWidth w : {VectorWidth::sse2, VectorWidth::avx2, VectorWidth::avx512}) {
        VectorWidth parsed = VectorWidth::sse2;
        ASSERT_TRUE(parse_vector_width(vector_width_name(w), parsed));
        EXPECT_EQ(parsed, w);
    }
    VectorWidth unchanged = VectorWidth::avx2;
    for (const char* bad : {"", "AVX2", "avx", "sse2 ", "avx5120"}) EXPECT_FALSE(parse_vector_width(bad, unchanged)) << bad;
    EXPECT_FALSE(parse_vector_width(nullptr, unchanged));
    EXPECT_EQ(unchanged, VectorWidth::avx2);
    EXPECT_TRUE(vector_width_supported(default_vector_width()));
}

}  // namespace
