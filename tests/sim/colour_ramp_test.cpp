// The colour ramp (50 styles): the ramp's bytes, and the styles that
// prepare makes from it (width, colour, order).
#include <array>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "sim/colour_ramp.h"
#include "sim/spot_field.h"
#include "tests/sim/fakes.h"

namespace {


// Checks the ramp twice over: against bytes written out by hand for chosen pens, and against
// reference_ramp, a second calculation kept in this file. The style tests then use that reference
// to judge what SpotField::prepare leaves in `pens`. Red is the lowest byte of a colour, then
// green, then blue. The ramp starts exactly at the first colour and moves a fiftieth of the
// difference per pen, so pen 49 stops one step short of the second.
constexpr Colour kDefault1 = 0x00647D7D;  // 125, 125, 100
constexpr Colour kDefault2 = 0x001EFFFF;  // 255, 255, 30
constexpr Colour kWhite = 0x00FFFFFF;
constexpr Colour kBlack = 0x00000000;

struct RgbBytes {
    uint32_t r, g, b;
};

struct PenCase {
    const char* what;
    Colour from, toward;
    int pen;
    RgbBytes expected;
};

// The documented edge cases of the ramp.
const PenCase kPenCases[] = {
    {"default colours", kDefault1, kDefault2, 0, {125, 125, 100}},
    {"default colours", kDefault1, kDefault2, 5, {137, 137, 92}},  // accumulated 137.99999999999997
    {"default colours", kDefault1, kDefault2, 49, {252, 252, 31}},
    {"white to black", kWhite, kBlack, 0, {255, 255, 255}},
    {"white to black", kWhite, kBlack, 1, {249, 249, 249}},
    {"white to black", kWhite, kBlack, 25, {127, 127, 127}},
    {"white to black", kWhite, kBlack, 49, {5, 5, 5}},
    {"black to white", kBlack, kWhite, 0, {0, 0, 0}},
    {"black to white", kBlack, kWhite, 49, {249, 249, 249}},
    // Each component ramps on its own.
    {"red to blue", 0x000000FF, 0x00FF0000, 49, {5, 0, 249}},
    // The upper byte of a colour is no component.
    {"upper byte set", 0xFF647D7D, 0xAA1EFFFF, 0, {125, 125, 100}},
    {"upper byte set", 0xFF647D7D, 0xAA1EFFFF, 5, {137, 137, 92}},
};

TEST(ColourRamp, EdgeCasePens) {
    for (const PenCase& c : kPenCases) {
        SCOPED_TRACE(std::string(c.what) + ", pen " + std::to_string(c.pen));
        const Colour got = ramp_colours(c.from, c.toward)[static_cast<std::size_t>(c.pen)];
        EXPECT_EQ(colour_red(got), c.expected.r);
        EXPECT_EQ(colour_green(got), c.expected.g);
        EXPECT_EQ(colour_blue(got), c.expected.b);
        // The result's upper byte must be clear even where both input colours have theirs set.
        EXPECT_EQ(got >> 24, 0u);
    }
}

TEST(ColourRamp, EqualColoursGiveFiftyEqualPens) {
    // Each has a clear upper byte, which lets whole colours be compared. With no difference the
    // step is 0, so repeated addition brings no rounding error.
    const Colour colours[] = {kBlack, kWhite, kDefault1, 0x00123456, 0x00FF00FF};
    for (Colour c : colours) {
        SCOPED_TRACE(std::to_string(c));
        const auto ramp = ramp_colours(c, c);
        for (int i = 0; i < kRampSize; ++i) EXPECT_EQ(ramp[static_cast<std::size_t>(i)], c) << "pen " << i;
    }
}

// The ramp written from its description: start values, steps of 2 percent, repeated
// addition and truncation.
std::array<Colour, 50> reference_ramp(Colour from, Colour toward) {
    // Components become signed ints so that a falling ramp gets a negative difference; unsigned
    // subtraction would wrap.
    const int r1 = static_cast<int>(from & 0xFF), g1 = static_cast<int>((from >> 8) & 0xFF),
              b1 = static_cast<int>((from >> 16) & 0xFF);
    const int r2 = static_cast<int>(toward & 0xFF), g2 = static_cast<int>((toward >> 8) & 0xFF),
              b2 = static_cast<int>((toward >> 16) & 0xFF);
    double r = r1, g = g1, b = b1;
    // From white to black this is -255 * 0.02 = -5.1. Rounding here and in each addition decides
    // some bytes, so rearranging the arithmetic can change the expected ramp.
    const double dr = static_cast<double>(r2 - r1) * 0.02;
    const double dg = static_cast<double>(g2 - g1) * 0.02;
    const double db = static_cast<double>(b2 - b1) * 0.02;
    std::array<Colour, 50> out{};
    for (int i = 0; i < 50; ++i) {
        // The inner cast drops the fraction, so 137.99999999999997 gives 137, not 138. The
        // remainder then keeps the value within one byte before the shifts.
        const uint32_t rb = static_cast<uint32_t>(static_cast<int>(r)) % 256u;
        const uint32_t gb = static_cast<uint32_t>(static_cast<int>(g)) % 256u;
        const uint32_t bb = static_cast<uint32_t>(static_cast<int>(b)) % 256u;
        out[static_cast<std::size_t>(i)] = rb | (gb << 8) | (bb << 16);
        // Adding after the colour is stored makes pen 0 the start colour. The sum must be carried
        // along: five additions of 2.6 to 125 fall just short of 138, while 125 + 5 * 2.6 reaches
        // it.
        r = r + dr;
        g = g + dg;
        b = b + db;
    }
    return out;
}

TEST(ColourRamp, AccumulatesByRepeatedAddition) {
    // The fifth pair mixes directions: red rises from 0x20 to 0x40 while green and blue fall.
    const std::pair<Colour, Colour> pairs[] = {
        {kDefault1, kDefault2}, {kWhite, kBlack}, {kBlack, kWhite}, {0x00010203, 0x00FDFEFF},
        {0x00804020, 0x00102040}, {0x000000FF, 0x00FF0000},
    };
    for (const auto& [from, toward] : pairs) {
        SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(toward));
        const auto want = reference_ramp(from, toward);
        const auto got = ramp_colours(from, toward);
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(got[static_cast<std::size_t>(i)], want[static_cast<std::size_t>(i)]) << "pen " << i;
    }
    // The accumulation differs from r1 + i * dr at pen 5 of the defaults.
    EXPECT_NE(static_cast<int>(125 + 5 * (130 * 0.02)), 137);
}

// prepare: the 50 styles, in ramp order, each dot_size wide. The pens a
// display makes of them are tested with that display (GdiRampPens).
TEST(RampStyles, PrepareMakesTheFiftyStylesOfTheRampWithTheDotSize) {
    const int32_t sizes[] = {10, 1, 0, -3};  // dot_size goes to the styles unchanged
    for (int32_t size : sizes) {
        SCOPED_TRACE("dot_size " + std::to_string(size));
        SpotField field;
        // Comes first because it sets all the parameters, the two colours included; the lines
        // below then override the dot count and size.
        field.apply_area_defaults({0, 0, 1152, 864});
        // The styles do not depend on the dots, so a field without any still gets all 50.
        field.params.dot_num = 0;
        field.params.dot_size = size;
        field.prepare({0, 0, 1152, 864});
        const auto want = reference_ramp(kDefault1, kDefault2);
        for (std::size_t i = 0; i < 50; ++i) {
            EXPECT_EQ(field.pens[i].width, size) << "style " << i;
            EXPECT_EQ(field.pens[i].colour, want[i]) << "style " << i;
        }
    }
}

TEST(RampStyles, RePrepareMakesTheRampOfTheNewSettings) {
    SpotField field;
    field.apply_area_defaults({0, 0, 1152, 864});
    field.params.dot_num = 2;
    field.prepare({0, 0, 1152, 864});
    const auto first = reference_ramp(kDefault1, kDefault2);
    // Width 10 is the default dot size for a 1152 x 864 area, as this test has not set one yet.
    for (std::size_t i = 0; i < 50; ++i) EXPECT_EQ(field.pens[i], (DotStyle{10, first[i]})) << i;

    field.params.color1 = kWhite;
    field.params.color2 = kBlack;
    field.params.dot_size = 4;
    // The smaller area must not bring back defaults: the styles follow the size 4 and the colours
    // set by hand, and none of the first ramp remains.
    field.prepare({0, 0, 640, 480});
    const auto second = reference_ramp(kWhite, kBlack);
    for (std::size_t i = 0; i < 50; ++i) EXPECT_EQ(field.pens[i], (DotStyle{4, second[i]})) << i;
}

TEST(RampStyles, NeverPreparedFieldHoldsNoRamp) {
    SpotField field;
    // Before prepare the array has its full length but holds default styles, so the ramp is there
    // only after that call.
    for (const DotStyle& style : field.pens) EXPECT_EQ(style, DotStyle{});
}

}  // namespace
