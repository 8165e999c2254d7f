// Spot rendering: the ramp entry of a speed, the widening of the speed
// range by the corrected speeds, the dots handed to the canvas and their
// order, truncation of positions, and spots that cannot be drawn.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sim/random.h"
#include "sim/spot_field.h"
#include "tests/sim/fakes.h"

namespace {

using pd_test::make_spot;
using pd_test::RecordingCanvas;

// ---------------------------------------------------------------------------
// pen_index_for_speed

struct PenIndexCase {
    const char* what;
    double speed, min_speed, max_speed;
    int32_t expected;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

const PenIndexCase kPenIndexCases[] = {
    {"slowest", 1.0, 1.0, 3.0, 0},
    {"fastest", 3.0, 1.0, 3.0, 49},
    {"middle: 24.5 truncated", 2.0, 1.0, 3.0, 24},
    {"quarter: 12.25", 1.5, 1.0, 3.0, 12},
    {"three quarters: 36.75", 2.5, 1.0, 3.0, 36},
    {"empty range: 0/0", 2.0, 2.0, 2.0, 0},
    {"empty range at 0", 0.0, 0.0, 0.0, 0},
    {"NaN speed", kNaN, 1.0, 3.0, 0},
    {"quotient 49.5 truncates to 49", 1.0 + 49.5 / 49.0, 1.0, 2.0, 49},
    {"quotient 50 is clamped to 49", 50.0, 0.0, 49.0, 49},
    {"quotient 490 is clamped to 49", 10.0, 0.0, 1.0, 49},
    {"quotient 1e300 is clamped", 1e300, 0.0, 1.0, 49},
    {"+inf quotient is clamped", std::numeric_limits<double>::infinity(), 0.0, 1.0, 49},
};

TEST(PenIndex, CasesOfTheFormula) {
    for (const PenIndexCase& c : kPenIndexCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pen_index_for_speed(c.speed, c.min_speed, c.max_speed), c.expected);
    }
}

TEST(PenIndex, FastestGets48WhereTheQuotientRoundsBelow49) {
    const double range = 5.396634867049339;
    const double min_speeds[] = {1.0, 2.7, 0.0};
    for (double min_speed : min_speeds) {
        SCOPED_TRACE("min " + std::to_string(min_speed));
        const double max_speed = min_speed + range;
        ASSERT_EQ(max_speed - min_speed, range);  // the subtraction gives exactly the range
        ASSERT_LT(((max_speed - min_speed) * 49.0) / (max_speed - min_speed), 49.0);  // 48.99999999999999
        EXPECT_EQ(pen_index_for_speed(max_speed, min_speed, max_speed), 48);
    }
}

TEST(PenIndex, EveryIndexIsTheTruncatedQuotient) {
    // Speeds at k/49 of the range for k = 0..49 land on pen k or k-1 (when the
    // quotient rounds just below k), never elsewhere; none outside 0..49.
    for (int k = 0; k <= 49; ++k) {
        const double speed = 2.0 + 3.0 * k / 49.0;
        const double q = ((speed - 2.0) * 49.0) / (5.0 - 2.0);
        const int32_t want = q >= 50.0 ? 49 : static_cast<int32_t>(q);
        EXPECT_EQ(pen_index_for_speed(speed, 2.0, 5.0), want) << "k " << k;
        EXPECT_TRUE(want == k || want == k - 1) << "k " << k;
    }
}

// ---------------------------------------------------------------------------
// advance_and_draw on hand-built fields.

// A field with its ramp made (no spots spawned), free motion, 1152 x 864.
struct DrawingField {
    SpotField field;
    RecordingCanvas canvas;

    explicit DrawingField(int32_t dot_size = 10) {
        field.apply_area_defaults({0, 0, 1152, 864});
        field.params.dot_num = 0;
        field.params.dot_size = dot_size;
        field.prepare({0, 0, 1152, 864});
        field.params.radius1 = 0.0;
        field.params.radius2 = 0.0;
    }
    void set_spots(const std::vector<Spot*>& nodes, double spawn_sum) {
        field.spots = pd_test::link_spots(nodes);
        field.params.dot_num = static_cast<int32_t>(nodes.size());
        field.spawn_speed_sum = spawn_sum;
    }
    // The styles of the dots drawn, in order.
    std::vector<int> selected_indices() const {
        std::vector<int> out;
        for (const Dot& dot : canvas.dots) out.push_back(dot.style);
        return out;
    }
};

TEST(SpotDrawing, PositionIsTruncatedToThePixelOfADotOfTheFieldsRamp) {
    DrawingField d;
    d.set_spots({make_spot(10.9, 20.2, 0, 0, 0)}, 0.0);
    d.field.advance_and_draw(d.canvas, 1.0);
    EXPECT_EQ(d.canvas.dots, (std::vector<Dot>{{10, 20, 0}}));
    // The dots come with the field's ramp.
    ASSERT_FALSE(d.canvas.lists.empty());
    for (const RecordingCanvas::List& list : d.canvas.lists) EXPECT_EQ(list.ramp, &d.field.pens);
    EXPECT_EQ(d.field.pens, pd_test::ramp_of(d.field.params));
}

TEST(SpotDrawing, TruncationTowardZero) {
    struct Case {
        double x, y;
        int32_t want_x, want_y;
    } cases[] = {
        {10.9, 20.2, 10, 20}, {5.0, 5.999999, 5, 5}, {1151.99, 863.5, 1151, 863}, {0.5, 0.999, 0, 0},
        // A negative dot size puts the walls outside the area: truncation, not floor.
        {-1.5, -0.25, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        DrawingField d(-4);  // h = -2: walls at -2 and right + 2
        d.set_spots({make_spot(c.x, c.y, 0, 0, 0)}, 0.0);
        d.field.advance_and_draw(d.canvas, 1.0);
        ASSERT_EQ(d.canvas.dots.size(), 1u);
        EXPECT_EQ(d.canvas.dots[0].x, c.want_x);
        EXPECT_EQ(d.canvas.dots[0].y, c.want_y);
    }
}

TEST(SpotDrawing, StepRunsBeforeTheDrawing) {
    DrawingField d;
    d.set_spots({make_spot(10.9, 20.2, 1.0, 0.5, std::hypot(1.0, 0.5))}, std::hypot(1.0, 0.5));
    d.field.advance_and_draw(d.canvas, 2.0);  // moves by (2, 1)
    EXPECT_EQ(d.canvas.dots, (std::vector<Dot>{{12, 21, 0}}));
    EXPECT_EQ(d.field.spots->pos_x, 12.9);
}

TEST(SpotDrawing, ADotPerSpotInListOrder) {
    DrawingField d;
    d.set_spots({make_spot(100.5, 200.5, 1, 0, 1), make_spot(300.25, 400.75, 3, 0, 3), make_spot(50, 60, 2, 0, 2),
                 make_spot(70, 80, 2, 0, 2)},
                8.0);
    d.field.advance_and_draw(d.canvas, 0.0);
    const std::vector<Dot> want = {
        {100, 200, 0}, {300, 400, 49}, {50, 60, 24},
        // The same style again for the next spot.
        {70, 80, 24},
    };
    EXPECT_EQ(d.canvas.dots, want);
}

TEST(SpotDrawing, SlowestGetsPenZeroFastestPen49) {
    DrawingField d;
    // Speeds 1, 1.5, 2, 2.5, 3 in a scrambled list order.
    const double speeds[] = {2.0, 3.0, 1.0, 2.5, 1.5};
    std::vector<Spot*> nodes;
    double sum = 0;
    for (int i = 0; i < 5; ++i) {
        nodes.push_back(make_spot(100 + 50 * i, 100, 0, speeds[i], speeds[i]));
        sum += speeds[i];
    }
    d.set_spots(nodes, sum);
    d.field.advance_and_draw(d.canvas, 0.0);
    EXPECT_EQ(d.selected_indices(), (std::vector<int>{24, 49, 0, 36, 12}));
    EXPECT_EQ(d.field.min_speed, 1.0);
    EXPECT_EQ(d.field.max_speed, 3.0);
}

TEST(SpotDrawing, EqualSpeedsAllGetPenZero) {
    const int counts[] = {1, 3};
    for (int n : counts) {
        SCOPED_TRACE(n);
        DrawingField d;
        std::vector<Spot*> nodes;
        const double speed = std::sqrt(0.6 * 0.6 + 0.8 * 0.8);  // as the drawing computes it
        for (int i = 0; i < n; ++i) nodes.push_back(make_spot(100 + 30 * i, 100, 0.6, 0.8, speed));
        d.set_spots(nodes, n * speed);
        d.field.advance_and_draw(d.canvas, 1.0);
        EXPECT_EQ(d.selected_indices(), std::vector<int>(static_cast<std::size_t>(n), 0));
    }
}

TEST(SpotDrawing, TheFastestMayGetPen48) {
    // Speeds 1.0 and 6.396634867049339: the range is 5.396634867049339.
    DrawingField d;
    const double fast = 1.0 + 5.396634867049339;
    d.set_spots({make_spot(100, 100, 1.0, 0, 1.0), make_spot(200, 100, fast, 0, fast)}, 1.0 + fast);
    d.field.advance_and_draw(d.canvas, 0.0);
    EXPECT_EQ(d.selected_indices(), (std::vector<int>{0, 48}));
}

// The pen of a speed on a range, written from the description.
int formula_pen(double s, double lo, double hi) {
    const double q = ((s - lo) * 49.0) / (hi - lo);
    if (std::isnan(q)) return 0;
    return q >= 50.0 ? 49 : static_cast<int>(q);
}

struct WideningCase {
    const char* what;
    double first, second;  // speeds in list order
    double s0;             // spawn sum: S = first + second
};

const WideningCase kWidening[] = {
    // f = exp(-0.022): both corrected speeds drop; the slower falls below the
    // step's min_speed 10 and widens the range for the spot after it.
    {"slow spot first", 10.0, 12.0, 0.0},
    // The widening by the second spot does not change the pen of the first.
    {"slow spot last", 12.0, 10.0, 0.0},
    // f = exp(0.078): the faster rises above the step's max_speed 12.
    {"speeds raised", 10.0, 12.0, 100.0},
    {"speeds raised, fast first", 12.0, 10.0, 100.0},
};

TEST(SpotDrawing, CorrectedSpeedsOutsideTheStepsRangeWidenIt) {
    for (const WideningCase& c : kWidening) {
        SCOPED_TRACE(c.what);
        DrawingField d;
        d.set_spots({make_spot(100, 100, c.first, 0, c.first), make_spot(300, 300, 0, c.second, c.second)}, c.s0);
        d.field.advance_and_draw(d.canvas, 1.0);
        // The corrected speeds: scaled by f, both far below the cap (2 S / 2 = 22).
        const double f = std::exp(((c.s0 - 22.0) * 1.0) * 0.001);
        const Spot& a = *d.field.spots;
        const Spot& b = *a.next_spot;
        const double s1 = std::sqrt(a.vx * a.vx + a.vy * a.vy);
        const double s2 = std::sqrt(b.vx * b.vx + b.vy * b.vy);
        EXPECT_DOUBLE_EQ(s1, c.first * f);
        EXPECT_DOUBLE_EQ(s2, c.second * f);
        double lo = 10.0, hi = 12.0;  // measured by the step before the correction
        lo = std::fmin(lo, s1);
        hi = std::fmax(hi, s1);
        const int pen1 = formula_pen(s1, lo, hi);
        lo = std::fmin(lo, s2);
        hi = std::fmax(hi, s2);
        const int pen2 = formula_pen(s2, lo, hi);
        EXPECT_EQ(d.selected_indices(), (std::vector<int>{pen1, pen2}));
        EXPECT_EQ(d.field.min_speed, lo);
        EXPECT_EQ(d.field.max_speed, hi);
    }
}

TEST(SpotDrawing, WidenedRangeValuesForTheSlowFirstCase) {
    // The numbers of the first case above, without the formula: the slow spot
    // gets 0, and the second lands on 43 of the widened range (42 if the range
    // were not widened).
    DrawingField d;
    d.set_spots({make_spot(100, 100, 10.0, 0, 10.0), make_spot(300, 300, 0, 12.0, 12.0)}, 0.0);
    d.field.advance_and_draw(d.canvas, 1.0);
    EXPECT_EQ(d.selected_indices(), (std::vector<int>{0, 43}));
    EXPECT_LT(d.field.min_speed, 10.0);
    EXPECT_EQ(d.field.max_speed, 12.0);
}

TEST(SpotDrawing, SpotsThatCannotBeDrawnGiveNoDotButWidenTheRange) {
    struct Case {
        const char* what;
        double x, y;
    } cases[] = {
        {"x NaN", kNaN, 100.0},
        {"y NaN", 100.0, kNaN},
        {"both NaN", kNaN, kNaN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingField d;
        // The undrawable spot is the slowest; after the correction it lowers
        // min_speed, so the drawable spot after it lands on style 43, not 42.
        d.set_spots({make_spot(c.x, c.y, 10.0, 0, 10.0), make_spot(300, 300, 0, 12.0, 12.0)}, 0.0);
        d.field.advance_and_draw(d.canvas, 1.0);
        EXPECT_EQ(d.canvas.dots, (std::vector<Dot>{{300, 312, 43}}));
        EXPECT_LT(d.field.min_speed, 10.0);
    }
}

TEST(SpotDrawing, PositionsBeyond32BitPixelsAreNotDrawn) {
    // An area as large as the coordinates allow; dot size 0 puts the right
    // wall on the edge, so a spot can sit at x = 2147483647, whose right
    // neighbour has no 32-bit coordinate.
    DrawingField d(0);
    d.field.bounds = {0, 0, INT32_MAX, INT32_MAX};
    d.set_spots({make_spot(2147483646.0, 50.0, 1.0, 0, 1.0), make_spot(2147483645.0, 60.0, 1.0, 0, 1.0)}, 2.0);
    d.field.advance_and_draw(d.canvas, 1.0);
    ASSERT_EQ(d.field.spots->pos_x, 2147483647.0);
    EXPECT_EQ(d.canvas.dots, (std::vector<Dot>{{2147483646, 60, 0}}));
}

TEST(SpotDrawability, Table) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x, y;
        bool drawable;
    } cases[] = {
        {0.0, 0.0, true},
        {1151.9, 863.9, true},
        {2147483646.9, 0.0, true},
        {2147483647.0, 0.0, false},
        {0.0, 2147483647.0, false},
        {-2147483648.9, 0.0, true},
        {-2147483649.0, 0.0, false},
        {1e10, 0.0, false},
        {0.0, -1e10, false},
        {kNaN, 0.0, false},
        {0.0, kNaN, false},
        {inf, 0.0, false},
        {0.0, -inf, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        Spot s;
        s.pos_x = c.x;
        s.pos_y = c.y;
        EXPECT_EQ(spot_is_drawable(s), c.drawable);
    }
}

TEST(SpotDrawing, EmptyListDrawsNothingButStillSteps) {
    DrawingField d;
    d.field.min_speed = 5.0;
    d.field.max_speed = 6.0;
    d.field.advance_and_draw(d.canvas, 1.0);
    EXPECT_TRUE(d.canvas.dots.empty());
    EXPECT_EQ(d.field.min_speed, 1000.0);
    EXPECT_EQ(d.field.max_speed, 0.0);
}

TEST(SpotDrawing, DrawingLeavesTheSpotsAsTheStepLeftThem) {
    DrawingField d;
    d.set_spots({make_spot(100, 100, 10.0, 0, 10.0), make_spot(300, 300, 0, 12.0, 12.0)}, 0.0);
    d.field.advance_and_draw(d.canvas, 1.0);
    const double f = std::exp(-0.022);
    EXPECT_DOUBLE_EQ(d.field.spots->vx, 10.0 * f);
    EXPECT_DOUBLE_EQ(d.field.spots->speed, 10.0 * f);
    EXPECT_EQ(d.field.spots->pos_x, 110.0);
    EXPECT_EQ(d.field.spots->next_spot->pos_y, 312.0);
}

}  // namespace

namespace {

// The dots of a frame are listed before they are drawn, with room for the
// spots the field was prepared with. Spawned again with more spots, the
// field still draws every spot, in list order, with the dots of a field
// whose room holds them all (or that has no room, and draws each as found).
TEST(SpotDrawing, SpotsBeyondTheRoomPreparedAreDrawnInListOrder) {
    const auto draw = [](int32_t prepared, std::vector<std::pair<int32_t, int32_t>>& places) {
        SpotField field;
        field.apply_area_defaults({0, 0, 800, 600});
        field.params.dot_num = prepared;
        field.prepare({0, 0, 800, 600});
        field.params.dot_num = 23;
        seed_random(77);
        field.spawn();
        RecordingCanvas canvas;
        field.advance_and_draw(canvas, 1.0);
        places.clear();
        for (const Spot* s = field.spots; s != nullptr; s = s->next_spot)
            places.emplace_back(static_cast<int32_t>(s->pos_x), static_cast<int32_t>(s->pos_y));
        for (const RecordingCanvas::List& list : canvas.lists) EXPECT_EQ(list.ramp, &field.pens);
        return canvas.dots;
    };
    std::vector<std::pair<int32_t, int32_t>> places;
    const std::vector<Dot> all_fit = draw(23, places);
    ASSERT_EQ(all_fit.size(), 23u);
    for (std::size_t i = 0; i < places.size(); ++i) {
        EXPECT_EQ(all_fit[i].x, places[i].first);
        EXPECT_EQ(all_fit[i].y, places[i].second);
    }
    for (int32_t prepared : {0, 3, 22}) {
        SCOPED_TRACE(prepared);
        std::vector<std::pair<int32_t, int32_t>> these;
        EXPECT_EQ(draw(prepared, these), all_fit);
        EXPECT_EQ(these, places);
    }
}

}  // namespace
