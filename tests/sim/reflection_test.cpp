// The wall reflection of the movement phase, one axis at a time: the repeated reflection off
// the walls half a dot inside the edges, exact for positions within a few
// dozen widths, and bounded (finite, between the walls, or the centre) for
// the positions the repetition would never settle.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "sim/reflection.h"

namespace {

// The documented loop for one axis, without any bound; `passes` counts them.
void unbounded_reflect(double& p, double& v, double h, int32_t extent, long* passes = nullptr) {
    // The count includes the last pass, in which neither test fires. With h = 5 and extent 100, a
    // position already between the walls gives 1, -150 gives 2 and 250 gives 3.
    long n = 0;
    for (;;) {
        ++n;
        bool fired = false;
        // The comparison is strict, so a position exactly on a wall stays put and keeps its
        // velocity. A NaN makes both wall tests false, and the loop ends after one pass.
        if (h > p) {
            p = (h + h) - p;
            v = std::fabs(v);
            fired = true;
        }
        // This test sees the p that the left test has just written, so one pass can reflect off
        // both walls: with h = 5 and extent 100, -150 becomes 160 and then 30. Swapping the two
        // tests would change the pass count.
        if (extent < h + p) {
            // The subtractions run left to right, each with its own rounding. The sweep below
            // compares results exactly, so regrouping the terms here could break it.
            p = static_cast<double>(2 * extent) - h - h - p;
            v = -std::fabs(v);
            fired = true;
        }
        // The loop ends only if the position can settle. With extent equal to 2h it swaps for
        // good, as 5.5 in 10 goes to 4.5 and back to 5.5, and an infinity merely changes sign, so
        // callers must keep such cases away.
        if (!fired) break;
    }
    if (passes != nullptr) *passes = n;
}

struct ExampleCase {
    const char* what;
    double h;
    int32_t extent;
    double p, v;
    double want_p, want_v;
};

const ExampleCase kExamples[] = {
    {"x = 3 with h = 5 goes to 7", 5.0, 1152, 3.0, -2.0, 7.0, 2.0},
    {"x = 1150 in 1152 goes to 1144", 5.0, 1152, 1150.0, 2.0, 1144.0, -2.0},
    {"velocity set inward, not flipped (left)", 5.0, 1152, 3.0, 2.0, 7.0, 2.0},
    {"velocity set inward, not flipped (right)", 5.0, 1152, 1150.0, -2.0, 1144.0, -2.0},
    {"inside: untouched", 5.0, 1152, 600.0, -3.0, 600.0, -3.0},
    {"on the left wall: untouched", 5.0, 1152, 5.0, -3.0, 5.0, -3.0},
    {"on the right wall: untouched", 5.0, 1152, 1147.0, 3.0, 1147.0, 3.0},
    {"negative zero velocity made positive", 5.0, 1152, 3.0, -0.0, 7.0, 0.0},
    {"right, then left", 5.0, 100, 250.0, 1.0, 70.0, 1.0},       // 200-10-250 = -60, 10+60 = 70
    {"left, then right", 5.0, 100, -150.0, -1.0, 30.0, -1.0},    // 10+150 = 160, 200-10-160 = 30
};

// Both the reference loop and reflect_axis are held to the table, so a slip in the loop shows up
// here instead of as a puzzling mismatch in the sweeps further down.
TEST(Reflection, WorkedExamples) {
    for (const ExampleCase& c : kExamples) {
        SCOPED_TRACE(c.what);
        double p = c.p, v = c.v;
        double rp = c.p, rv = c.v;
        unbounded_reflect(rp, rv, c.h, c.extent);
        reflect_axis(p, v, c.h, c.extent);
        EXPECT_EQ(rp, c.want_p);
        EXPECT_EQ(rv, c.want_v);
        EXPECT_EQ(p, c.want_p);
        EXPECT_EQ(v, c.want_v);
        // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign bit needs its own check; the row with
        // velocity -0.0 depends on it.
        EXPECT_EQ(std::signbit(v), std::signbit(rv));
    }
}

TEST(Reflection, WorkedExamplesHaveTheDocumentedNumbers) {
    // The documented numbers, independent of the loop above.
    double p = 3.0, v = -1.0;
    reflect_axis(p, v, 5.0, 1152);
    EXPECT_EQ(p, 7.0);
    EXPECT_EQ(v, 1.0);
    p = 1150.0;
    v = 1.0;
    reflect_axis(p, v, 5.0, 1152);
    EXPECT_EQ(p, 2304.0 - 5 - 5 - 1150);
    EXPECT_EQ(p, 1144.0);
    EXPECT_EQ(v, -1.0);
}

struct AxisCase {
    double h;
    int32_t extent;
};

// Each pair leaves a free span above zero, from 1 for {10.0, 21} and {3.0, 7} up to 1142 for {5.0,
// 1152}. The unbounded loop needs that to terminate.
const AxisCase kAxes[] = {{5.0, 1152}, {5.0, 864}, {5.0, 100}, {0.5, 480}, {0.0, 64}, {1.5, 152}, {10.0, 21}, {3.0, 7}};

TEST(Reflection, FarBeyondAWallMatchesTheRepeatedLoopExactly) {
    for (const AxisCase& a : kAxes) {
        const double low = a.h;
        const double free = a.extent - 2 * a.h;
        // t counts free spans from the left wall, and t = 1 is the right wall, so the sweep
        // reaches 30 spans beyond either one. A pass that fires both tests takes two spans off:
        // low - 30 * free goes to low + 30 * free and then to low - 28 * free.
        for (double t = -30.0; t <= 31.0; t += 0.173) {
            const double start = low + t * free + 0.0123;
            // Both signs are tried because a start beyond a wall must end with a direction set by
            // the last wall hit, while a start between the walls must keep the sign it came with.
            for (double v0 : {1.75, -1.75}) {
                SCOPED_TRACE("h " + std::to_string(a.h) + " extent " + std::to_string(a.extent) + " start " +
                             std::to_string(start) + " v " + std::to_string(v0));
                double rp = start, rv = v0;
                long passes = 0;
                unbounded_reflect(rp, rv, a.h, a.extent, &passes);
                ASSERT_LE(passes, kExactReflectionPasses);  // the case is within the exact range
                double p = start, v = v0;
                reflect_axis(p, v, a.h, a.extent);
                ASSERT_EQ(p, rp);
                ASSERT_EQ(v, rv);
                ASSERT_GE(p, low);
                ASSERT_LE(p, a.extent - a.h);
            }
        }
    }
}

TEST(Reflection, VeryFarPositionsAreFoldedToTheSameWallsAndDirection) {
    // Beyond the exact range the result is bounded; here it still agrees
    // with the unbounded loop up to the loop's accumulated rounding.
    const double starts[] = {20000.3, -20000.7, 123456.789, -987654.321, 3.3e6, -7.1e6};
    // The free spans are 1142, 90 and 479. The worst case, -7.1e6 with a span of 90, lies nearly
    // 79000 spans out and costs the reference loop about 39000 passes.
    for (const AxisCase& a : {AxisCase{5.0, 1152}, AxisCase{5.0, 100}, AxisCase{0.5, 480}}) {
        for (double start : starts) {
            for (double v0 : {2.0, -2.0}) {
                SCOPED_TRACE("extent " + std::to_string(a.extent) + " start " + std::to_string(start) + " v " +
                             std::to_string(v0));
                double rp = start, rv = v0;
                unbounded_reflect(rp, rv, a.h, a.extent);
                double p = start, v = v0;
                reflect_axis(p, v, a.h, a.extent);
                // The position gets a tolerance because the loop rounds once per reflection; the
                // velocity is compared exactly, since it only ever changes sign.
                EXPECT_NEAR(p, rp, 1e-6);
                EXPECT_EQ(v, rv);
                EXPECT_GE(p, a.h);
                EXPECT_LE(p, a.extent - a.h);
            }
        }
    }
}

struct BoundedCase {
    const char* what;
    double h;
    int32_t extent;
    double p;
    bool centre;  // true: must end at extent * 0.5; false: finite between the walls
};

const double kInf = std::numeric_limits<double>::infinity();
const double kMax = std::numeric_limits<double>::max();

// The centre is expected for an infinite position and whenever extent is at most 2h, even if the
// start looks harmless: 4.5 in an extent of 8 with h = 5 must end at 4. The other rows have a
// positive free span but positions too large for the reflections to bring inside.
const BoundedCase kBounded[] = {
    {"+inf", 5.0, 1152, kInf, true},
    {"-inf", 5.0, 1152, -kInf, true},
    {"+inf, dot size 0", 0.0, 640, kInf, true},
    {"area narrower than a dot", 5.0, 8, 3.0, true},
    {"area narrower than a dot, inside", 5.0, 8, 4.5, true},
    {"area exactly a dot wide", 5.0, 10, 5.5, true},
    {"area exactly a dot wide, at the wall", 5.0, 10, 5.0, true},
    {"area of width 0", 5.0, 0, 1.0, true},
    {"area narrower than a dot, far", 10.0, 12, 1e6, true},
    {"1e300", 5.0, 1152, 1e300, false},
    {"-1e300", 5.0, 1152, -1e300, false},
    {"DBL_MAX", 5.0, 1152, kMax, false},
    {"-DBL_MAX", 5.0, 1152, -kMax, false},
    {"1e20", 5.0, 100, 1e20, false},
    {"1e300 in a narrow free span", 10.0, 21, 1e300, false},
    {"1e16 with dot size 0", 0.0, 1, 1e16, false},
};

// There is no comparison with unbounded_reflect here, because for most of these rows it would run
// forever.
TEST(Reflection, UnsettledPositionsAreBounded) {
    for (const BoundedCase& c : kBounded) {
        SCOPED_TRACE(c.what);
        double p = c.p, v = 3.0;
        reflect_axis(p, v, c.h, c.extent);
        ASSERT_TRUE(std::isfinite(p));
        if (c.centre) {
            EXPECT_EQ(p, c.extent * 0.5);
        } else {
            EXPECT_GE(p, c.h);
            EXPECT_LE(p, c.extent - c.h);
        }
        EXPECT_EQ(std::fabs(v), 3.0);  // only the sign of the velocity may change
    }
}

TEST(Reflection, NaNStaysNaNBecauseNoWallTestFires) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double p = nan, v = -2.0;
    reflect_axis(p, v, 5.0, 1152);
    // A NaN is unequal to itself, so EXPECT_EQ could not be used for the position.
    EXPECT_TRUE(std::isnan(p));
    EXPECT_EQ(v, -2.0);
}

}  // namespace
