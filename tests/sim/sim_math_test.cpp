// The simulation's exp, sin and cos: correctly rounded values for the
// hardest arguments, the edges of their ranges and the special values, and
// their fast evaluations held to their accurate ones wherever the fast one
// decides. The exhaustive and sampled checks against mpmath are
// tests/math/check_math.py.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "sim/sim_math.h"
#include "sim/spawn_turn.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPerDraw = 3.051850947599719e-5;

// The product is formed left to right, the same order as the direction formula in the spawn tests.
// Another grouping could round to a neighbouring double and test a different angle.
double spawn_angle(int draw) { return static_cast<double>(draw) * kSpawnTurn * kPerDraw; }

// The function pointer lets one table mix rows for sim_exp, sim_sin and sim_cos.
struct Case {
    const char* what;
    double (*function)(double);
    double x;
    double expected;
};

// Compares bit patterns, so an error of one unit in the last place fails and so does 0.0 in place
// of -0.0. If a NaN is expected, any NaN passes, whatever its sign and payload.
void expect_bits(double got, double expected, const char* what) {
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(got)) << what;
        return;
    }
    EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(expected))
        << what << ": " << std::hexfloat << got << " instead of " << expected;
}

TEST(SimMath, CorrectlyRoundedValues) {
    // Several results follow from the spacing of doubles. exp(2^-53) lies just above the midpoint
    // between 1 and 1 + 2^-52 and rounds up, while exp(-2^-54) lies just above the midpoint below
    // 1 and rounds to 1. For x just under 2^-27, cos differs from 1 by about 2^-55, less than half
    // the spacing below 1, so it is exactly 1.
    const Case cases[] = {
        // The hardest to round of these functions' binary64 arguments.
        {"exp, 58 equal bits after the rounding bit", sim_exp, -0x1.12d31a20fb38bp+5, 0x1.5b0bf3244820ap-50},
        {"sin, 59 equal bits", sim_sin, 0x1.598bae9e632f6p-7, 0x1.598a0aea48996p-7},
        {"cos, 58 equal bits", sim_cos, 0x1.34ec2f9fc9c00p+1, -0x1.7e2a5c30e1d6dp-1},
        {"exp just above 1", sim_exp, 0x1p-53, 0x1.0000000000001p+0},
        {"exp just below 1", sim_exp, -0x1p-54, 1.0},
        {"exp, largest finite result", sim_exp, 0x1.62e42fefa39efp+9, 0x1.fffffffffff2ap+1023},
        {"exp, first overflow", sim_exp, 0x1.62e42fefa39f0p+9, kInf},
        {"exp, subnormal result (not rounded twice)", sim_exp, -0x1.62a3ffbc951dep+9, 0x0.69ac6989b1883p-1022},
        {"exp, least subnormal", sim_exp, -0x1.74910d52d3051p+9, 0x0.0000000000001p-1022},
        {"exp, first underflow to 0", sim_exp, -0x1.74910d52d3052p+9, 0.0},
        {"sin of the largest spawn angle", sim_sin, 0x1.921fb4d12d84ap+2, -0x1.cc553391a6254p-24},
        {"cos near pi/2", sim_cos, 0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54},
        // Arguments where glibc 2.36 rounds the other way.
        {"sin of spawn angle 780", sim_sin, spawn_angle(780), 0x1.312c80736c4c1p-3},
        {"cos of spawn angle 3527", sim_cos, spawn_angle(3527), 0x1.8f4d1314ef851p-1},
        {"exp of 643.74...", sim_exp, 0x1.41df019e3279cp+9, 0x1.a6c56304c0275p+928},
        // Special values and range edges.
        {"exp(0)", sim_exp, 0.0, 1.0},
        {"exp(-0)", sim_exp, -0.0, 1.0},
        {"exp(+inf)", sim_exp, kInf, kInf},
        {"exp(-inf)", sim_exp, -kInf, 0.0},
        {"exp(NaN)", sim_exp, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()},
        {"exp of the least subnormal", sim_exp, 0x0.0000000000001p-1022, 1.0},
        {"exp(1e308)", sim_exp, 1e308, kInf},
        {"exp(-1e308)", sim_exp, -1e308, 0.0},
        {"sin(-0)", sim_sin, -0.0, -0.0},
        {"sin of a subnormal", sim_sin, -0x0.0000000000003p-1022, -0x0.0000000000003p-1022},
        {"sin just below 2^-26", sim_sin, 0x1.fffffffffffffp-27, 0x1.fffffffffffffp-27},
        {"cos just below 2^-27", sim_cos, 0x1.fffffffffffffp-28, 1.0},
        {"cos(-0)", sim_cos, -0.0, 1.0},
        {"sin(inf)", sim_sin, kInf, std::numeric_limits<double>::quiet_NaN()},
        {"cos(-inf)", sim_cos, -kInf, std::numeric_limits<double>::quiet_NaN()},
        {"sin(NaN)", sim_sin, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()},
    };
    for (const Case& c : cases) expect_bits(c.function(c.x), c.expected, c.what);
}

TEST(SimMath, SinIsOddAndCosEvenOverTheWholeRange) {
    // The exponents run from -30 to 1020 in steps of 7, from arguments near 1e-9 to ones above
    // 1e307, where the reduction by multiples of pi/2 has to cope with huge values.
    for (int e = -30; e <= 1023; e += 7) {
        // ldexp changes only the exponent, so each step tests the same significand at another
        // scale.
        const double x = std::ldexp(1.2345678901234567, e);
        expect_bits(sim_sin(-x), -sim_sin(x), "sin(-x)");
        expect_bits(sim_cos(-x), sim_cos(x), "cos(-x)");
        EXPECT_LE(std::fabs(sim_sin(x)), 1.0);
        EXPECT_LE(std::fabs(sim_cos(x)), 1.0);
    }
}

// A fast function returns false when it cannot settle the rounding, and its output is then
// ignored. When it returns true, its result must match the accurate function bit for bit.
TEST(SimMath, FastSinAndCosAgreeWithTheAccurateOnesOnEverySpawnAngle) {
    int decided = 0;
    for (int draw = 1; draw < 32768; ++draw) {
        const double angle = spawn_angle(draw);
        double fast = 0.0;
        if (sim_math_detail::fast_sin(angle, &fast)) {
            ++decided;
            expect_bits(fast, sim_math_detail::accurate_sin(angle), "sin");
        }
        if (sim_math_detail::fast_cos(angle, &fast)) {
            ++decided;
            expect_bits(fast, sim_math_detail::accurate_cos(angle), "cos");
        }
        // The mismatches above are non-fatal, so the draw is added to the report and the loop left
        // at the first bad one, before thousands of further failures are printed.
        if (HasFailure()) {
            ADD_FAILURE() << "at draw " << draw;
            return;
        }
    }
    // The fast evaluations decide all but a handful.
    EXPECT_GT(decided, 2 * 32767 - 16);
}

TEST(SimMath, FastExpAgreesWithTheAccurateOneAcrossItsRange) {
    int decided = 0, tried = 0;
    // A fixed walk over (-745.2, 709.8), finer near 0 and at the ends.
    for (double x = -745.19; x < 709.8; x += 0.0731, ++tried) {
        // Each step probes three sizes: x itself, a value within about 7.5e-7 of zero, and one of
        // opposite sign within about 7.5e-15, where exp is so close to 1 that the rounding is
        // delicate.
        for (double probe : {x, x * 1e-9, -x * 1e-17}) {
            double fast = 0.0;
            if (!sim_math_detail::fast_exp(probe, &fast)) continue;
            ++decided;
            expect_bits(fast, sim_math_detail::accurate_exp(probe), "exp");
            if (HasFailure()) {
                ADD_FAILURE() << std::hexfloat << "at " << probe;
                return;
            }
        }
    }
    // Three probes are made per step, and again at most 15 of them may be left undecided.
    EXPECT_GT(decided, 3 * tried - 16);
}

}  // namespace
