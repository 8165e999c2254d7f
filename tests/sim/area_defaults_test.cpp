// Defaults for an area: the worked-values table, the minimum dot
// size, the empty area and areas whose 32-bit product wraps.
#include <cmath>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "sim/sim_params.h"

namespace {

constexpr Colour kDefaultColor1 = 0x00647D7D;
constexpr Colour kDefaultColor2 = 0x001EFFFF;

struct WorkedRow {
    ScreenRect area;
    int32_t dot_size;
    double radius1, radius2, sott, spri, minstartspd, maxstartspd;
};

// The worked-values table, the decimals exactly as documented.
const WorkedRow kWorkedValues[] = {
    {{0, 0, 1152, 864}, 10, 50.0, 25.0, 3000.0, 300.0, 0.1, 3.0},
    {{0, 0, 1024, 768}, 8, 44.44444444444444, 22.22222222222222, 2370.3703703703704, 237.03703703703707,
     0.0888888888888889, 2.666666666666667},
    {{0, 0, 800, 600}, 6, 34.72222222222222, 17.36111111111111, 1446.7592592592594, 144.67592592592592,
     0.06944444444444446, 2.0833333333333335},
    {{0, 0, 152, 112}, 1, 6.539095783252563, 3.2695478916262815, 51.311728395061735, 5.131172839506173,
     0.013078191566505127, 0.39234574699515373},
    // Only the size counts, not where the area lies.
    {{100, 50, 1252, 914}, 10, 50.0, 25.0, 3000.0, 300.0, 0.1, 3.0},
    {{-1024, -768, 0, 0}, 8, 44.44444444444444, 22.22222222222222, 2370.3703703703704, 237.03703703703707,
     0.0888888888888889, 2.666666666666667},
};

std::string describe(const ScreenRect& r) {
    return "area (" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) +
           ", " + std::to_string(r.bottom) + ")";
}

TEST(AreaDefaults, WorkedValuesTable) {
    for (const WorkedRow& row : kWorkedValues) {
        SCOPED_TRACE(describe(row.area));
        const SimParams p = area_defaults(row.area);
        EXPECT_EQ(p.dot_num, 50);
        EXPECT_EQ(p.dot_size, row.dot_size);
        EXPECT_EQ(p.color1, kDefaultColor1);
        EXPECT_EQ(p.color2, kDefaultColor2);
        EXPECT_EQ(p.radius1, row.radius1);
        EXPECT_EQ(p.radius2, row.radius2);
        EXPECT_EQ(p.sott, row.sott);
        EXPECT_EQ(p.spri, row.spri);
        EXPECT_EQ(p.minstartspd, row.minstartspd);
        EXPECT_EQ(p.maxstartspd, row.maxstartspd);
    }
}

TEST(AreaDefaults, DefaultColoursAreTheStatedBytes) {
    const SimParams p = area_defaults({0, 0, 1152, 864});
    EXPECT_EQ(colour_red(p.color1), 125u);
    EXPECT_EQ(colour_green(p.color1), 125u);
    EXPECT_EQ(colour_blue(p.color1), 100u);
    EXPECT_EQ(colour_red(p.color2), 255u);
    EXPECT_EQ(colour_green(p.color2), 255u);
    EXPECT_EQ(colour_blue(p.color2), 30u);
}

// The documented formulas, written out here for areas outside the table.
SimParams formula_defaults(int32_t product) {
    const double s = static_cast<double>(product) * 1.0046939300411523e-6;
    SimParams p;
    p.dot_num = 50;
    p.radius1 = std::sqrt(s * 2500);
    p.radius2 = std::sqrt(s * 625);
    const double size = std::sqrt(s * 100);
    p.dot_size = (size >= 1.0) ? static_cast<int32_t>(size) : 1;  // NaN and < 1 give the minimum
    p.color1 = kDefaultColor1;
    p.color2 = kDefaultColor2;
    p.sott = s * 3000;
    p.spri = s * 300;
    p.minstartspd = std::sqrt(s * 0.010000000000000002);
    p.maxstartspd = std::sqrt(s * 9);
    return p;
}

// Equal, or both NaN (the square root of a negative fraction).
::testing::AssertionResult same_double(double got, double want) {
    if (got == want || (std::isnan(got) && std::isnan(want))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got << ", want " << want;
}

struct ProductRow {
    ScreenRect area;
    int32_t product;  // the 32-bit product w x h
    int32_t dot_size;
};

const ProductRow kProductRows[] = {
    {{0, 0, 1, 1}, 1, 1},              // minimum dot size, not 0
    {{0, 0, 2, 2}, 4, 1},
    {{0, 0, 0, 864}, 0, 1},            // empty areas: s = 0
    {{0, 0, 1152, 0}, 0, 1},
    {{0, 0, 0, 0}, 0, 1},
    {{5, 5, 5, 5}, 0, 1},
    {{0, 0, 99, 100}, 9900, 1},        // sqrt(s*100) = 0.997, truncated to 0 and raised to 1
    {{0, 0, 1920, 1080}, 2073600, 14}, // sqrt(208.33) = 14.43, truncated
    {{0, 0, 65536, 65536}, 0, 1},      // 2^32 wraps to 0: s = 0
    {{0, 0, 65536, 65537}, 65536, 2},  // 2^32 + 2^16 wraps to 2^16
    {{0, 0, 131072, 32769}, 131072, 3},
    {{0, 0, 46341, 46341}, -2147479015, 1},  // wraps negative: s < 0
    {{0, 0, 100000, 50000}, 705032704, 266},  // 5e9 mod 2^32
};

TEST(AreaDefaults, FormulaForSmallEmptyAndWrappingAreas) {
    for (const ProductRow& row : kProductRows) {
        SCOPED_TRACE(describe(row.area));
        const SimParams want = formula_defaults(row.product);
        const SimParams p = area_defaults(row.area);
        EXPECT_EQ(p.dot_num, 50);
        EXPECT_EQ(p.dot_size, row.dot_size);
        EXPECT_EQ(p.dot_size, want.dot_size);
        EXPECT_EQ(p.color1, kDefaultColor1);
        EXPECT_EQ(p.color2, kDefaultColor2);
        EXPECT_TRUE(same_double(p.radius1, want.radius1));
        EXPECT_TRUE(same_double(p.radius2, want.radius2));
        EXPECT_TRUE(same_double(p.sott, want.sott));
        EXPECT_TRUE(same_double(p.spri, want.spri));
        EXPECT_TRUE(same_double(p.minstartspd, want.minstartspd));
        EXPECT_TRUE(same_double(p.maxstartspd, want.maxstartspd));
    }
}

TEST(AreaDefaults, EmptyAreaGivesZeroRadiiStrengthsAndSpeeds) {
    const ScreenRect empties[] = {{0, 0, 0, 864}, {0, 0, 1152, 0}, {0, 0, 65536, 65536}};
    for (const ScreenRect& area : empties) {
        SCOPED_TRACE(describe(area));
        const SimParams p = area_defaults(area);
        EXPECT_EQ(p.dot_num, 50);
        EXPECT_EQ(p.dot_size, 1);
        EXPECT_EQ(p.radius1, 0.0);
        EXPECT_EQ(p.radius2, 0.0);
        EXPECT_EQ(p.sott, 0.0);
        EXPECT_EQ(p.spri, 0.0);
        EXPECT_EQ(p.minstartspd, 0.0);
        EXPECT_EQ(p.maxstartspd, 0.0);
    }
}

TEST(AreaDefaults, ScaleConstantMakesTheReferenceScreenOne) {
    // s = a * 1.0046939300411523e-6 is exactly 1.0 for 1152 x 864, so every
    // default of that screen is the bare constant of its formula.
    EXPECT_EQ(995328.0 * 1.0046939300411523e-6, 1.0);
    const SimParams p = area_defaults({0, 0, 1152, 864});
    EXPECT_EQ(p.sott, 3000.0);
    EXPECT_EQ(p.minstartspd, std::sqrt(0.010000000000000002));
}

}  // namespace
