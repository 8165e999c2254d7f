// Spawn: positions, directions and speeds recomputed here from
// the documented formulas with the test's own generator; the ends of the ranges;
// reuse and trimming of the list's nodes; the spot limit.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/random.h"
#include "sim/spawn_turn.h"
#include "sim/spot_field.h"
#include "tests/sim/fakes.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Marks builds in which the tests can ask AddressSanitizer whether a node's memory has been freed.
// In other builds those checks drop out, as a freed node must not be read to find out.
#define PD_TEST_HAVE_ASAN 1
#endif

namespace {

using pd_test::ReferenceRandom;

constexpr double kPerDraw = 3.051850947599719e-5;  // the double nearest 1/32767

// Holds the angle instead of the velocity, because the components are compared with a tolerance
// while the other values are compared exactly.
struct ExpectedSpot {
    double x, y, angle, speed;
};

// The spawn formulas for x, y, direction and speed, from the generator state `seed`.
std::vector<ExpectedSpot> reference_spawn(uint32_t seed, const ScreenRect& area, int count, double minspd,
                                          double maxspd, ReferenceRandom* rest = nullptr) {
    // The generator here has its own state, so computing the expected spots does not advance the
    // one that random15 draws from.
    ReferenceRandom ref{seed};
    // Widening to 64 bits before subtracting keeps areas with extreme edges from overflowing.
    // Taking 2 off leaves a pixel free on either side: a width of 1152 gives 1150, and x runs from
    // 1 to 1151.
    const int64_t w = static_cast<int64_t>(area.right) - area.left - 2;
    const int64_t h = static_cast<int64_t>(area.bottom) - area.top - 2;
    // Widths below 2 give a negative span, and its absolute value is used. A width of 1 gives a
    // span of 1 and x from 1 to 2; a width of 0 gives a span of 2 and x from 1 to 3, beyond the
    // area itself.
    const double x_span = static_cast<double>(w < 0 ? -w : w);
    const double y_span = static_cast<double>(h < 0 ? -h : h);
    std::vector<ExpectedSpot> out;
    for (int i = 0; i < count; ++i) {
        ExpectedSpot e;
        // Each spot takes four draws in the order x, y, direction, speed. That order and the
        // left-to-right products must stay as they are, because positions and speeds are compared
        // without a tolerance.
        e.x = static_cast<double>(ref.next()) * x_span * kPerDraw + static_cast<double>(area.left + 1);
        e.y = static_cast<double>(ref.next()) * y_span * kPerDraw + static_cast<double>(area.top + 1);
        e.angle = static_cast<double>(ref.next()) * kSpawnTurn * kPerDraw;
        // The absolute difference is added to minspd even when the limits are reversed, so 3.0 and
        // 1.0 give speeds from 3 to 5, not from 1 to 3.
        e.speed = static_cast<double>(ref.next()) * std::fabs(maxspd - minspd) * kPerDraw + minspd;
        out.push_back(e);
    }
    // Hands back the generator as it stands after 4 * count draws, so a caller can check that the
    // code under test consumed exactly as many.
    if (rest != nullptr) *rest = ref;
    return out;
}

struct SpawnCase {
    const char* what;
    ScreenRect area;
    int32_t dot_num;
    double minspd, maxspd;
    uint32_t seed;
};

// Besides ordinary areas, the rows cover an offset origin, reversed speeds and widths of 2, 1 and
// 0, where the span is zero or its sign has to be dropped.
const SpawnCase kSpawnCases[] = {
    {"defaults 1152x864", {0, 0, 1152, 864}, 50, 0.1, 3.0, 12345u},
    {"preview 152x112", {0, 0, 152, 112}, 50, 0.013078191566505127, 0.39234574699515373, 1u},
    {"reversed start speeds", {0, 0, 640, 480}, 200, 3.0, 1.0, 0xCAFEBABEu},
    {"offset area", {100, 50, 740, 530}, 30, 0.5, 2.0, 42u},
    {"two pixels wide", {0, 0, 2, 100}, 20, 1.0, 2.0, 7u},
    {"one pixel wide", {0, 0, 1, 100}, 20, 1.0, 2.0, 8u},
    {"zero pixels wide", {0, 0, 0, 0}, 20, 1.0, 2.0, 9u},
    {"single spot", {0, 0, 1920, 1080}, 1, 0.0, 0.0, 0u},
};

TEST(Spawn, PositionsDirectionsAndSpeedsFollowTheFormulas) {
    for (const SpawnCase& c : kSpawnCases) {
        SCOPED_TRACE(c.what);
        SpotField field;
        field.params.dot_num = c.dot_num;
        field.params.minstartspd = c.minspd;
        field.params.maxstartspd = c.maxspd;
        // Seeding has to come after the field is constructed, because the constructor seeds the
        // same generator from the clock and would overwrite an earlier seed.
        seed_random(c.seed);
        field.prepare(c.area);

        ReferenceRandom after{0};
        const auto want = reference_spawn(c.seed, c.area, c.dot_num, c.minspd, c.maxspd, &after);
        const std::vector<Spot*> nodes = pd_test::list_nodes(field.spots);
        // This is fatal on a mismatch because the loop below indexes want by node.
        ASSERT_EQ(nodes.size(), want.size());
        double sum = 0.0;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            SCOPED_TRACE("spot " + std::to_string(i));
            const Spot& s = *nodes[i];
            EXPECT_EQ(s.pos_x, want[i].x);
            EXPECT_EQ(s.pos_y, want[i].y);
            EXPECT_EQ(s.pos_z, 0.0);
            EXPECT_EQ(s.speed, want[i].speed);
            EXPECT_EQ(s.vz, 0.0);
            // The expected velocity uses the standard library's cos and sin, which may differ in
            // the last bits from the simulation's own functions. The tolerance grows with the
            // speed: 4e-15 at a speed of 3.
            const double tol = 1e-15 * (1.0 + std::fabs(want[i].speed));
            EXPECT_NEAR(s.vx, std::cos(want[i].angle) * want[i].speed, tol);
            EXPECT_NEAR(s.vy, std::sin(want[i].angle) * want[i].speed, tol);
            // The additions follow the list order because rounding depends on it; the field's sum
            // is compared exactly.
            sum = sum + want[i].speed;
        }
        EXPECT_EQ(field.spawn_speed_sum, sum);
        // Four draws per spot and nothing else.
        EXPECT_EQ(random15(), after.next());
    }
}

// Adds up the speeds actually stored in the nodes, without the reference formula, so it ties
// spawn_speed_sum to the list itself.
TEST(Spawn, SpawnSpeedSumIsTheListOrderSumOfTheSpeeds) {
    SpotField field;
    field.apply_area_defaults({0, 0, 1152, 864});
    field.params.dot_num = 500;
    seed_random(2024u);
    field.prepare({0, 0, 1152, 864});
    double sum = 0.0;
    for (const Spot* s = field.spots; s != nullptr; s = s->next_spot) sum = sum + s->speed;
    EXPECT_EQ(field.spawn_speed_sum, sum);
}

// Seeds that make a chosen draw (1 = x, 2 = y, 3 = direction, 4 = speed of the
// first spot) come out as `value`.
uint32_t seed_for_draw(int draw, uint32_t value) {
    // Works backwards: it takes a generator state that draws the wanted value, then the seed from
    // which that state is reached on the given draw.
    return pd_test::seed_reaching_state(pd_test::state_drawing(value), draw);
}

struct ExtremeCase {
    const char* what;
    ScreenRect area;
    double minspd, maxspd;
    int draw;
    uint32_t value;
    double expected;  // of the coordinate or speed the draw decides
};

// The ends come out as whole numbers. For left 100 and right 1252 the span is 1150, so draw 32767
// gives 1150 + 101 = 1251. For reversed speeds 3.0 and 1.0 it gives 2 + 3 = 5.
const ExtremeCase kExtremeCases[] = {
    {"x of 32767 in 1152 wide", {0, 0, 1152, 864}, 0.1, 3.0, 1, 32767, 1151.0},
    {"x of 0 in 1152 wide", {0, 0, 1152, 864}, 0.1, 3.0, 1, 0, 1.0},
    {"y of 32767 in 864 high", {0, 0, 1152, 864}, 0.1, 3.0, 2, 32767, 863.0},
    {"y of 0", {0, 0, 1152, 864}, 0.1, 3.0, 2, 0, 1.0},
    {"x of 32767 with left 100", {100, 0, 1252, 864}, 0.1, 3.0, 1, 32767, 1251.0},
    {"x of 32767 in 1 wide", {0, 0, 1, 10}, 0.1, 3.0, 1, 32767, 2.0},
    {"x of 32767 in 0 wide", {0, 0, 0, 10}, 0.1, 3.0, 1, 32767, 3.0},
    {"speed of 0", {0, 0, 1152, 864}, 0.1, 3.0, 4, 0, 0.1},
    {"speed of 32767", {0, 0, 1152, 864}, 0.1, 3.0, 4, 32767, 3.0},
    {"reversed speeds, draw 0", {0, 0, 1152, 864}, 3.0, 1.0, 4, 0, 3.0},
    {"reversed speeds, draw 32767", {0, 0, 1152, 864}, 3.0, 1.0, 4, 32767, 5.0},
};

TEST(Spawn, BothEndsOfEachRangeAreReached) {
    for (const ExtremeCase& c : kExtremeCases) {
        SCOPED_TRACE(c.what);
        SpotField field;
        // With a single spot, draws 1 to 4 of the generator are that spot's x, y, direction and
        // speed.
        field.params.dot_num = 1;
        field.params.minstartspd = c.minspd;
        field.params.maxstartspd = c.maxspd;
        seed_random(seed_for_draw(c.draw, c.value));
        field.prepare(c.area);
        ASSERT_NE(field.spots, nullptr);
        // Any draw other than 1 or 2 falls through to the speed, so the table must not hold rows
        // for draw 3; the direction has its own test below.
        const double got = c.draw == 1 ? field.spots->pos_x : c.draw == 2 ? field.spots->pos_y : field.spots->speed;
        // Exact equality matters at the upper end, since a product rounded slightly upwards would
        // put a spot beyond its range.
        EXPECT_EQ(got, c.expected);
    }
}

// Equal start speeds make the speed span zero, so the speed is exactly 2 whatever the fourth draw
// is, and the velocity depends on the direction alone.
TEST(Spawn, DirectionOfDrawZeroPointsRight) {
    SpotField field;
    field.params.dot_num = 1;
    field.params.minstartspd = 2.0;
    field.params.maxstartspd = 2.0;
    seed_random(seed_for_draw(3, 0));
    field.prepare({0, 0, 1152, 864});
    ASSERT_NE(field.spots, nullptr);
    EXPECT_EQ(field.spots->vx, 2.0);  // cos 0 = 1, sin 0 = 0
    EXPECT_EQ(field.spots->vy, 0.0);
}

TEST(Spawn, RangesOverManySpots) {
    struct RangeCase {
        const char* what;
        ScreenRect area;
        double minspd, maxspd;
        double xlo, xhi, slo, shi;
    };
    // Each row is 864 high from top 0, which is why the loop below can use the fixed limits 1 and
    // 863 for y. A width of 2 has a zero span, so its lower and upper x limits coincide.
    const RangeCase cases[] = {
        {"1152 wide", {0, 0, 1152, 864}, 0.1, 3.0, 1.0, 1151.0, 0.1, 3.0},
        {"2 wide: every spot at left + 1", {0, 0, 2, 864}, 0.1, 3.0, 1.0, 1.0, 0.1, 3.0},
        {"2 wide from left 10", {10, 0, 12, 864}, 0.1, 3.0, 11.0, 11.0, 0.1, 3.0},
        {"1 wide", {0, 0, 1, 864}, 0.1, 3.0, 1.0, 2.0, 0.1, 3.0},
        {"0 wide", {0, 0, 0, 864}, 0.1, 3.0, 1.0, 3.0, 0.1, 3.0},
        {"reversed start speeds 3.0/1.0", {0, 0, 1152, 864}, 3.0, 1.0, 1.0, 1151.0, 3.0, 5.0},
        {"equal start speeds", {0, 0, 1152, 864}, 1.5, 1.5, 1.0, 1151.0, 1.5, 1.5},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        SpotField field;
        field.params.dot_num = 2000;
        field.params.minstartspd = c.minspd;
        field.params.maxstartspd = c.maxspd;
        seed_random(99u);
        field.prepare(c.area);
        int n = 0;
        for (const Spot* s = field.spots; s != nullptr; s = s->next_spot, ++n) {
            ASSERT_GE(s->pos_x, c.xlo) << n;
            ASSERT_LE(s->pos_x, c.xhi) << n;
            ASSERT_GE(s->pos_y, 1.0) << n;
            ASSERT_LE(s->pos_y, 863.0) << n;
            ASSERT_GE(s->speed, c.slo) << n;
            ASSERT_LE(s->speed, c.shi) << n;
        }
        // Without this count an empty or shortened list would pass the range checks unnoticed.
        EXPECT_EQ(n, 2000);
    }
}

// Takes one field through 50, 20 and 80 spots. Nodes kept from one prepare to the next must stay
// at the same address and in the same place, the surplus must go, and missing ones are appended.
TEST(Spawn, ReusesNodesInOrderAndTrimsOrAppends) {
    SpotField field;
    field.apply_area_defaults({0, 0, 1152, 864});
    field.params.dot_num = 50;
    seed_random(5u);
    field.prepare({0, 0, 1152, 864});
    const std::vector<Spot*> first = pd_test::list_nodes(field.spots);
    ASSERT_EQ(first.size(), 50u);

    // Mark the nodes so a rewrite can be seen.
    for (Spot* s : first) {
        // A spawn writes 0 to both members, so a value left at 5 or 7 would betray a reused node
        // that was not fully rewritten.
        s->pos_z = 5.0;
        s->vz = 7.0;
    }

    field.params.dot_num = 20;
    seed_random(6u);
    field.prepare({0, 0, 1152, 864});
    const std::vector<Spot*> second = pd_test::list_nodes(field.spots);
    ASSERT_EQ(second.size(), 20u);
    for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(second[i], first[i]) << "node " << i;
    // The new last node used to point at the 21st, which is gone, so its link has to be cleared or
    // a walk would run into freed memory.
    EXPECT_EQ(second.back()->next_spot, nullptr);
#if defined(PD_TEST_HAVE_ASAN)
    // The 30 nodes behind the 20th are deleted (their memory is freed).
    for (std::size_t i = 20; i < 50; ++i) EXPECT_TRUE(__asan_address_is_poisoned(first[i])) << "node " << i;
    // The counterpart check: the nodes that remain in the list must not have been freed.
    for (std::size_t i = 0; i < 20; ++i) EXPECT_FALSE(__asan_address_is_poisoned(first[i])) << "node " << i;
#endif
    // A reused node keeps only its place: everything else is written anew.
    const auto want = reference_spawn(6u, {0, 0, 1152, 864}, 20, 0.1, 3.0);
    for (std::size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(second[i]->pos_z, 0.0);
        EXPECT_EQ(second[i]->vz, 0.0);
        EXPECT_EQ(second[i]->pos_x, want[i].x);
        EXPECT_EQ(second[i]->speed, want[i].speed);
    }

    field.params.dot_num = 80;
    seed_random(7u);
    field.prepare({0, 0, 1152, 864});
    const std::vector<Spot*> third = pd_test::list_nodes(field.spots);
    ASSERT_EQ(third.size(), 80u);
    // Only the 20 surviving nodes have addresses to compare. The other 60 are new and may even
    // land on memory freed by the trimming, so nothing is asked of their addresses.
    for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(third[i], first[i]) << "node " << i;
    const auto want3 = reference_spawn(7u, {0, 0, 1152, 864}, 80, 0.1, 3.0);
    for (std::size_t i = 0; i < 80; ++i) {
        EXPECT_EQ(third[i]->pos_x, want3[i].x) << i;
        EXPECT_EQ(third[i]->pos_y, want3[i].y) << i;
        EXPECT_EQ(third[i]->speed, want3[i].speed) << i;
    }
    EXPECT_EQ(third.back()->next_spot, nullptr);
    // The count reported by the field must agree with the walk of the list.
    EXPECT_EQ(field.spot_count(), 80);
}

// Runs each count twice, on a field without spots and on one that has ten to lose. INT32_MIN is
// included because it cannot be negated in 32 bits.
TEST(Spawn, NoSpotsForZeroOrNegativeDotNum) {
    const int32_t counts[] = {0, -1, -50, INT32_MIN};
    for (int32_t count : counts) {
        SCOPED_TRACE("dot_num " + std::to_string(count));
        SpotField field;
        field.apply_area_defaults({0, 0, 1152, 864});
        // A fresh field, and one that had spots before.
        field.params.dot_num = count;
        field.prepare({0, 0, 1152, 864});
        EXPECT_EQ(field.spots, nullptr);
        EXPECT_EQ(field.spawn_speed_sum, 0.0);
        EXPECT_EQ(field.pens, pd_test::ramp_of(field.params));  // the ramp is made all the same

        field.params.dot_num = 10;
        field.prepare({0, 0, 1152, 864});
        ASSERT_NE(field.spots, nullptr);
        // The sum has to be above zero here, or the zero expected after the second spawn would not
        // show that it was reset.
        EXPECT_GT(field.spawn_speed_sum, 0.0);
        // These pointers dangle after the next prepare; they serve only as addresses to ask about
        // and must not be dereferenced.
        const std::vector<Spot*> old = pd_test::list_nodes(field.spots);
        field.params.dot_num = count;
        seed_random(31u);
        field.prepare({0, 0, 1152, 864});
        EXPECT_EQ(field.spots, nullptr);
        EXPECT_EQ(field.spawn_speed_sum, 0.0);
        EXPECT_EQ(field.pens, pd_test::ramp_of(field.params));  // the ramp is still made
        // Nothing was drawn from the generator.
        ReferenceRandom ref{31u};
        EXPECT_EQ(random15(), ref.next());
#if defined(PD_TEST_HAVE_ASAN)
        for (Spot* s : old) EXPECT_TRUE(__asan_address_is_poisoned(s));
#endif
    }
}

TEST(Spawn, AtMostKMaxSpotsWhateverDotNumSays) {
    // Pins the limit itself, since the cases below are derived from kMaxSpots and would follow any
    // change to it without complaint.
    ASSERT_EQ(kMaxSpots, 100000);
    // The three counts lie at the limit, one past it and at the largest value a dot_num can hold.
    const int32_t counts[] = {kMaxSpots, kMaxSpots + 1, INT32_MAX};
    for (int32_t count : counts) {
        SCOPED_TRACE("dot_num " + std::to_string(count));
        SpotField field;
        field.apply_area_defaults({0, 0, 1152, 864});
        field.params.dot_num = count;
        seed_random(3u);
        field.prepare({0, 0, 1152, 864});
        EXPECT_EQ(field.spot_count(), kMaxSpots);
        double sum = 0.0;
        const Spot* last = nullptr;
        for (const Spot* s = field.spots; s != nullptr; s = s->next_spot) {
            sum = sum + s->speed;
            last = s;
        }
        EXPECT_EQ(field.spawn_speed_sum, sum);
        ReferenceRandom after{0};
        const auto want = reference_spawn(3u, {0, 0, 1152, 864}, kMaxSpots, 0.1, 3.0, &after);
        // Comparing only the last spot is enough to show that the draws stayed in step, as its
        // values depend on how many came before it.
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->pos_x, want.back().x);
        EXPECT_EQ(last->speed, want.back().speed);
        // The generator must have moved on by exactly 4 * kMaxSpots draws, so the spots above the
        // limit cost no draws either.
        EXPECT_EQ(random15(), after.next());
    }
}

TEST(Spawn, ConstructionSeedsTheGeneratorFromTheCalendarSeconds) {
    // Moves the generator to a known state away from the clock, so that a draw matching the
    // current time points to the constructor having seeded it.
    seed_random(0xBADu);
    random15();
    const uint32_t before = static_cast<uint32_t>(std::time(nullptr));
    SpotField field;
    const uint32_t after = static_cast<uint32_t>(std::time(nullptr));
    // Has to be the first draw after construction, since the loop below compares it with the first
    // value from each candidate seed.
    const uint32_t draw = random15();
    // Any second from before to after may be the seed, however slowly the
    // construction ran.
    bool matched = false;
    for (uint32_t second = before; second <= after && !matched; ++second) {
        ReferenceRandom from{second};
        matched = from.next() == draw;
    }
    EXPECT_TRUE(matched) << "draw " << draw << " comes from no second from " << before << " to " << after;
}

// Four different edges, with left and top not zero, make a swapped or forgotten edge visible; no
// spots are needed for that.
TEST(Spawn, PrepareCopiesTheAreaIntoBounds) {
    SpotField field;
    field.params.dot_num = 0;
    field.prepare({3, 4, 640, 480});
    EXPECT_EQ(field.bounds.left, 3);
    EXPECT_EQ(field.bounds.top, 4);
    EXPECT_EQ(field.bounds.right, 640);
    EXPECT_EQ(field.bounds.bottom, 480);
}

}  // namespace
