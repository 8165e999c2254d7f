// The physics step: pair impulses (worked values, strict radii,
// coincident spots, list order), movement and reflection through the step,
// the speed statistics and the total-speed correction. Fields are built by
// hand: spots allocated with new and linked into field.spots (the field
// deletes them).
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/random.h"
#include "sim/spot_field.h"
#include "tests/sim/fakes.h"

namespace {

using pd_test::make_spot;

// Defaults of 1152 x 864 as the physics sees them.
void use_reference_physics(SpotField& field, int32_t count) {
    // dot_num is only a parameter here; the spots themselves come from link(), so the two counts
    // may differ, and some tests below make them differ on purpose.
    field.params.dot_num = count;
    field.params.dot_size = 10;
    // The larger radius bounds the attraction (spri), the smaller one the repulsion (sott).
    // Squared they are 2500 and 625, the limits that the pair cases probe.
    field.params.radius1 = 50.0;
    field.params.radius2 = 25.0;
    field.params.spri = 300.0;
    field.params.sott = 3000.0;
    field.bounds = {0, 0, 1152, 864};
}

// With both radii 0 the test d2 < 0 fails for each pair, so no impulse arises. Velocities then
// change only at walls or through the correction, and the speed fields stay as the test set them.
void use_free_motion(SpotField& field, int32_t count) {
    use_reference_physics(field, count);
    field.params.radius1 = 0.0;
    field.params.radius2 = 0.0;
}

// ---------------------------------------------------------------------------
// The documented formulas, written out independently.

struct Impulse {
    // The change of velocity for the first spot of the pair; the second spot gets the same amount
    // subtracted.
    double fx, fy;
    // False means the pair is skipped altogether, so the speed fields are not recomputed. That
    // differs from an impulse that merely comes out as zero.
    bool any;
};

// Returns the impulse on spot a from spot b. Worked: a at (100, 100), b at (110, 100) gives d2 =
// 100 and k = 300/100 - 3000/100 = -27. The unit vector toward b is (1, 0), so a gets fx = -27 and
// is pushed away.
Impulse formula_impulse(double ax, double ay, double bx, double by, double r1, double r2, double spri, double sott) {
    const double dx = ax - bx, dy = ay - by;
    const double d2 = dx * dx + dy * dy;
    // Coincident spots have no direction, and dividing by their zero distance would give NaN.
    // Written as a negated comparison, it also turns away a NaN distance.
    if (!(d2 > 0)) return {0, 0, false};
    // Comparing squares avoids a root and drops the sign of the radius. The comparison is strict:
    // a spot exactly on the radius is outside.
    const bool near1 = d2 < r1 * r1;
    const bool near2 = d2 < r2 * r2;
    if (!near1 && !near2) return {0, 0, false};
    // This vector runs from a to b, opposite to dx, dy above. A positive k therefore pulls a
    // toward b and a negative one pushes it away.
    const double ex = bx - ax, ey = by - ay, ez = 0.0;
    const double length = std::sqrt(ex * ex + ey * ey + ez * ez);
    const double ux = ex / length, uy = ey / length;
    const double inv = 1.0 / d2;
    // Inside the smaller radius both terms apply and repulsion outweighs attraction with the
    // reference values. Keep the order of the operations: many tests compare with exact equality,
    // so a regrouping that rounds differently would fail them.
    const double k = (near1 ? inv * spri : 0.0) + (near2 ? -(inv * sott) : 0.0);
    return {k * ux, k * uy, true};
}

// speed is stored beside the velocity and not derived on demand. It changes only when an impulse
// acts or the correction scales it, so it can differ from the length of (vx, vy).
struct RefSpot {
    double x, y, vx, vy, speed;
};

// The range and the total are measured after the impulses but before the correction, so they do
// not show any scaling the same step applies afterwards.
struct RefResult {
    double min_speed, max_speed, total;
    bool corrected;
};

// One physics step, written here from its formulas, with the unbounded reflection loop (positions within
// a few widths only) and the cap over the spots of the list.
RefResult reference_step(std::vector<RefSpot>& spots, const SimParams& p, const ScreenRect& b, double s0, double dt) {
    // Each unordered pair is visited once, in list order. Positions stand still during this phase,
    // so an impulse does not depend on earlier pairs; only the rounding of the accumulated
    // velocities depends on the order.
    for (std::size_t i = 0; i < spots.size(); ++i)
        for (std::size_t j = i + 1; j < spots.size(); ++j) {
            RefSpot& a = spots[i];
            RefSpot& c = spots[j];
            const Impulse f = formula_impulse(a.x, a.y, c.x, c.y, p.radius1, p.radius2, p.spri, p.sott);
            if (!f.any) continue;
            a.vx = a.vx + f.fx;
            a.vy = a.vy + f.fy;
            // Taken from the accumulated velocity after each impulse, so the last pair that
            // touches a spot leaves its final speed.
            a.speed = std::sqrt(a.vx * a.vx + a.vy * a.vy);
            c.vx = c.vx - f.fx;
            c.vy = c.vy - f.fy;
            c.speed = std::sqrt(c.vx * c.vx + c.vy * c.vy);
        }
    // The minimum starts at 1000, which makes 1000 its upper limit: if all spots are faster, or
    // there are none, it stays there.
    RefResult r{1000.0, 0.0, 0.0, false};
    for (RefSpot& s : spots) {
        const double h = p.dot_size * 0.5;
        // The move uses the velocity already changed by this step's impulses. Only the move is
        // multiplied by dt; the impulses are not.
        s.x = s.x + dt * s.vx;
        s.y = s.y + dt * s.vy;
        // One reflection can throw a spot past the opposite wall, so passes repeat until no wall
        // fires. With width 100 and h = 5, x = 250 becomes 200 - 10 - 250 = -60, then the next
        // pass gives 10 + 60 = 70.
        for (int pass = 0;; ++pass) {
            // Some inputs do not settle, for instance an infinite position, which flips between
            // plus and minus infinity. The limit turns an endless loop into a test failure.
            if (pass > 100000) {
                ADD_FAILURE() << "reference reflection did not settle";
                break;
            }
            bool fired = false;
            // Mirrors at the wall x = h: with h = 5, a spot at 3 goes to 7. Using fabs instead of
            // a negation points the velocity inward even if it already was, so a spot coming back
            // from outside is not sent out again.
            if (h > s.x) { s.x = (h + h) - s.x; s.vx = std::fabs(s.vx); fired = true; }
            // The far wall lies at right - h. For right = 1152 and h = 5, x = 1150 goes to 2304 -
            // 5 - 5 - 1150 = 1144.
            if (b.right < h + s.x) { s.x = static_cast<double>(2 * b.right) - h - h - s.x; s.vx = -std::fabs(s.vx); fired = true; }
            if (h > s.y) { s.y = (h + h) - s.y; s.vy = std::fabs(s.vy); fired = true; }
            if (b.bottom < h + s.y) { s.y = static_cast<double>(2 * b.bottom) - h - h - s.y; s.vy = -std::fabs(s.vy); fired = true; }
            if (!fired) break;
        }
        // Reflection changes only the signs of velocity components, so the speed field needs no
        // update before it is added up.
        r.total = r.total + s.speed;
        if (s.speed < r.min_speed) r.min_speed = s.speed;
        if (s.speed > r.max_speed) r.max_speed = s.speed;
    }
    // The difference must exceed 10 in either direction; exactly 10 does nothing. The check for
    // spots keeps the division by their number below from being a division by zero.
    if (std::fabs(r.total - s0) > 10.0 && !spots.empty()) {
        r.corrected = true;
        // Twice the mean speed, taken from the total before scaling: a total of 100 over 50 spots
        // gives 4.
        const double cap = (r.total + r.total) / static_cast<double>(spots.size());
        // A total above s0 gives a factor below 1 and slows the spots; one below s0 speeds them
        // up. At dt = 0 the factor is exactly 1.
        const double f = std::exp(((s0 - r.total) * dt) * 0.001);
        for (RefSpot& s : spots) {
            s.vx *= f;
            s.vy *= f;
            s.speed *= f;
            // The cap is tested after the factor has been applied. Velocity and speed are
            // multiplied by the same q, so the direction is kept and the two stay in proportion.
            if (s.speed > cap) {
                const double q = cap / s.speed;
                s.vx *= q;
                s.vy *= q;
                s.speed *= q;
            }
        }
    }
    return r;
}

// Copies in list order, so index i means the same spot in the model's vector and in later
// snapshots of the same list.
std::vector<RefSpot> snapshot(const SpotField& field) {
    std::vector<RefSpot> out;
    for (const Spot* s = field.spots; s != nullptr; s = s->next_spot) out.push_back({s->pos_x, s->pos_y, s->vx, s->vy, s->speed});
    return out;
}

// The order of nodes becomes the list order, and with it the order in which pairs are handled. The
// assignment replaces field.spots without freeing anything, so use it on a field that has no spots
// yet.
void link(SpotField& field, const std::vector<Spot*>& nodes) { field.spots = pd_test::link_spots(nodes); }

// ---------------------------------------------------------------------------
// Phase 1.

struct PairCase {
    const char* what;
    // Position of the second spot; the first one stands at (100, 100) in each case.
    double bx, by;
    double approx_k;  // the documented k (0: no impulse)
    bool impulse;
};

// The rows sit on and around both limits. A distance of 50 gives 2500, which is not below 2500,
// while 25 gives 625 and leaves only the pull of 300/625 = 0.48. The diagonal row has d2 = 25, so
// k = 12 - 120 = -108.
const PairCase kPairCases[] = {
    {"d2 100, both radii: k = -27", 110, 100, -27.0, true},
    {"d2 900, attraction only: k = 1/3", 130, 100, 1.0 / 3.0, true},
    {"d2 2500, exactly radius1: no impulse", 150, 100, 0.0, false},
    {"d2 625, exactly radius2: attraction only", 125, 100, 300.0 / 625.0, true},
    {"d2 2501: outside both", 150, 101, 0.0, false},
    {"left of a: k = -27 toward -x", 90, 100, -27.0, true},
    {"diagonal 3-4-5", 103, 104, 300.0 / 25 - 3000.0 / 25, true},
    {"vertical", 100, 140, 300.0 / 1600, true},
};

// Checks in two stages: the formula against the table's worked k, then the step against the
// formula with exact equality. A mistake shared by formula and step would still show against the
// table.
TEST(PhysicsPairImpulse, WorkedValuesOfTheReferenceDefaults) {
    for (const PairCase& c : kPairCases) {
        SCOPED_TRACE(c.what);
        SpotField field;
        use_reference_physics(field, 2);
        link(field, {make_spot(100, 100, 0, 0, 0), make_spot(c.bx, c.by, 0, 0, 0)});
        const Impulse f = formula_impulse(100, 100, c.bx, c.by, 50, 25, 300, 3000);
        ASSERT_EQ(f.any, c.impulse);
        const double k_along = f.fx * (c.bx - 100) + f.fy * (c.by - 100);  // k times the distance
        if (c.impulse) {
            // The impulse is k times the unit vector toward b, so its dot product with b - a,
            // divided by the distance, gives k back with its sign.
            EXPECT_NEAR(k_along / std::sqrt((c.bx - 100) * (c.bx - 100) + (c.by - 100) * (c.by - 100)), c.approx_k,
                        1e-12);
        }
        // Keep the correction out: the new total is 2|k|.
        field.spawn_speed_sum = 2 * std::hypot(f.fx, f.fy);
        // With dt 0 the impulses act in full while the positions stay put, which isolates the pair
        // phase.
        field.step(0.0);
        const Spot& a = *field.spots;
        const Spot& b = *a.next_spot;
        EXPECT_EQ(a.vx, 0.0 + f.fx);
        EXPECT_EQ(a.vy, 0.0 + f.fy);
        EXPECT_EQ(b.vx, 0.0 - f.fx);
        EXPECT_EQ(b.vy, 0.0 - f.fy);
        EXPECT_EQ(a.speed, std::sqrt(a.vx * a.vx + a.vy * a.vy));
        EXPECT_EQ(b.speed, std::sqrt(b.vx * b.vx + b.vy * b.vy));
        EXPECT_EQ(a.vz, 0.0);
        EXPECT_EQ(b.vz, 0.0);
        // dt 0: nobody moves.
        EXPECT_EQ(a.pos_x, 100.0);
        EXPECT_EQ(b.pos_x, c.bx);
        EXPECT_EQ(b.pos_y, c.by);
    }
}

TEST(PhysicsPairImpulse, KMinus27FlyApartAndOneThirdCloseIn) {
    SpotField field;
    use_reference_physics(field, 4);
    // Two separate pairs far apart from each other.
    link(field, {make_spot(100, 100, 0, 0, 0), make_spot(110, 100, 0, 0, 0), make_spot(600, 400, 0, 0, 0),
                 make_spot(630, 400, 0, 0, 0)});
    // The sum of the speeds after the impulses, 27 + 27 + 1/3 + 1/3. It matches the total the step
    // measures, so the correction stays out.
    field.spawn_speed_sum = 54.0 + 2.0 / 3.0;
    field.step(0.0);
    const std::vector<Spot*> s = pd_test::list_nodes(field.spots);
    // A negative vx on the left spot of a pair means it moves away from its partner; the second
    // pair has the signs the other way round and closes in.
    EXPECT_NEAR(s[0]->vx, -27.0, 1e-12);
    EXPECT_NEAR(s[1]->vx, 27.0, 1e-12);
    EXPECT_NEAR(s[2]->vx, 1.0 / 3.0, 1e-15);
    EXPECT_NEAR(s[3]->vx, -1.0 / 3.0, 1e-15);
    for (const Spot* p : s) EXPECT_EQ(p->vy, 0.0);
}

TEST(PhysicsPairImpulse, CoincidentSpotsExertNothingOnEachOther) {
    SpotField field;
    use_reference_physics(field, 3);
    link(field, {make_spot(200, 200, 1, 0, 1), make_spot(200, 200, -1, 0, 1), make_spot(240, 230, 0, 0, 0)});
    field.spawn_speed_sum = 2.0;  // keeps the correction out below
    std::vector<RefSpot> ref = snapshot(field);
    const RefResult want = reference_step(ref, field.params, field.bounds, field.spawn_speed_sum, 1.0);
    // A precondition, checked on the model: had the correction run, the velocities would be scaled
    // and the exact sums below would not hold.
    ASSERT_FALSE(want.corrected);
    field.step(1.0);
    const std::vector<Spot*> s = pd_test::list_nodes(field.spots);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("spot " + std::to_string(i));
        // Dividing by the zero distance would show up as NaN, so this names that failure directly,
        // ahead of the value comparisons.
        EXPECT_FALSE(std::isnan(s[i]->vx));
        EXPECT_EQ(s[i]->vx, ref[i].vx);
        EXPECT_EQ(s[i]->vy, ref[i].vy);
        EXPECT_EQ(s[i]->pos_x, ref[i].x);
        EXPECT_EQ(s[i]->pos_y, ref[i].y);
    }
    // Only the third spot's pulls changed the first two.
    const Impulse f = formula_impulse(200, 200, 240, 230, 50, 25, 300, 3000);
    EXPECT_EQ(s[0]->vx, 1.0 + f.fx);
    EXPECT_EQ(s[1]->vx, -1.0 + f.fx);
}

// Compares with exact equality, which works only if the step adds the impulses in the same order
// as the model, since another order may round differently.
TEST(PhysicsPairImpulse, PairsInListOrderWithAccumulatedVelocities) {
    struct Layout {
        const char* what;
        std::vector<RefSpot> spots;
    };
    // The chain mixes both regimes. Neighbours are 20 and about 18 apart, inside both radii, while
    // the first and third are about 33.5 apart and only attract. The given speeds are the lengths
    // of the given velocities.
    const Layout layouts[] = {
        {"chain of three", {{100, 100, 0.5, 0.25, 0.5590169943749475}, {120, 100, -1, 0, 1}, {130, 115, 0, 2, 2}}},
        {"cluster of five",
         {{300, 300, 1, 1, std::sqrt(2.0)}, {305, 310, -1, 0.5, std::sqrt(1.25)}, {320, 290, 0, 0, 0},
          {290, 330, 2, -1, std::sqrt(5.0)}, {340, 340, -0.5, -0.5, std::sqrt(0.5)}}},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.what);
        SpotField field;
        use_reference_physics(field, static_cast<int32_t>(l.spots.size()));
        std::vector<Spot*> nodes;
        for (const RefSpot& r : l.spots) nodes.push_back(make_spot(r.x, r.y, r.vx, r.vy, r.speed));
        link(field, nodes);
        std::vector<RefSpot> ref = l.spots;
        // Choose S0 as the total the step will measure, so no correction runs.
        std::vector<RefSpot> probe = ref;
        // The total is measured before the correction and does not depend on S0, so any S0 would
        // do here. The huge value makes the correction run and spoil the probe's spots, which is
        // why a copy is used.
        const RefResult pre = reference_step(probe, field.params, field.bounds, 1e300, 1.0);
        field.spawn_speed_sum = pre.total;
        const RefResult want = reference_step(ref, field.params, field.bounds, field.spawn_speed_sum, 1.0);
        ASSERT_FALSE(want.corrected);
        field.step(1.0);
        const std::vector<RefSpot> got = snapshot(field);
        ASSERT_EQ(got.size(), ref.size());
        for (std::size_t i = 0; i < ref.size(); ++i) {
            SCOPED_TRACE("spot " + std::to_string(i));
            EXPECT_EQ(got[i].vx, ref[i].vx);
            EXPECT_EQ(got[i].vy, ref[i].vy);
            EXPECT_EQ(got[i].speed, ref[i].speed);
            EXPECT_EQ(got[i].x, ref[i].x);
            EXPECT_EQ(got[i].y, ref[i].y);
        }
        EXPECT_EQ(field.min_speed, want.min_speed);
        EXPECT_EQ(field.max_speed, want.max_speed);
    }
}

// The radii enter only as squares, so -50 and -25 give the limits 2500 and 625 again. The spawn
// sum 54 is twice the resulting speed of 27.
TEST(PhysicsPairImpulse, NegativeRadiiActLikeTheirAbsoluteValues) {
    SpotField field;
    use_reference_physics(field, 2);
    field.params.radius1 = -50.0;
    field.params.radius2 = -25.0;
    link(field, {make_spot(100, 100, 0, 0, 0), make_spot(110, 100, 0, 0, 0)});
    field.spawn_speed_sum = 54.0;
    field.step(0.0);
    const Impulse f = formula_impulse(100, 100, 110, 100, 50, 25, 300, 3000);
    EXPECT_EQ(field.spots->vx, f.fx);
    EXPECT_EQ(field.spots->next_spot->vx, -f.fx);
}

// ---------------------------------------------------------------------------
// Free motion, dt and the reflection through the step.

TEST(PhysicsStep, BothRadiiZeroGiveStraightLinesAndNoCorrection) {
    SpotField field;
    field.apply_area_defaults({0, 0, 1152, 864});
    // Set after the area defaults so that the zeros are the values in force when the field steps.
    field.params.radius1 = 0.0;
    field.params.radius2 = 0.0;
    seed_random(4242u);
    field.prepare({0, 0, 1152, 864});
    const std::vector<RefSpot> spawned = snapshot(field);
    std::vector<RefSpot> ref = spawned;
    // The same starting values as in the step's own statistics, so that both ranges can be
    // compared exactly.
    double spawned_min = 1000.0, spawned_max = 0.0;
    for (const RefSpot& s : spawned) {
        spawned_min = std::fmin(spawned_min, s.speed);
        spawned_max = std::fmax(spawned_max, s.speed);
    }
    for (int step = 0; step < 300; ++step) {
        const double dt = step % 3 == 0 ? 1.0 : (step % 3 == 1 ? 2.0 : 0.75);
        // ref is carried from step to step and not refreshed from the field, so a deviation in an
        // early step would persist and be caught later.
        const RefResult want = reference_step(ref, field.params, field.bounds, field.spawn_speed_sum, dt);
        ASSERT_FALSE(want.corrected);
        ASSERT_EQ(want.total, field.spawn_speed_sum);  // the total stays the spawn sum
        field.step(dt);
        const std::vector<RefSpot> got = snapshot(field);
        for (std::size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].x, ref[i].x) << "step " << step << " spot " << i;
            ASSERT_EQ(got[i].y, ref[i].y) << "step " << step << " spot " << i;
            ASSERT_EQ(got[i].vx, ref[i].vx) << "step " << step << " spot " << i;
            ASSERT_EQ(got[i].vy, ref[i].vy) << "step " << step << " spot " << i;
            // Compared with the spawned value, not the model's: without impulses or correction,
            // wall hits must leave the speed field untouched.
            ASSERT_EQ(got[i].speed, spawned[i].speed) << "step " << step << " spot " << i;
            // The walls lie half a dot, 5, inside the edges at 0 and 1152.
            ASSERT_GE(got[i].x, 5.0);
            ASSERT_LE(got[i].x, 1147.0);
        }
        ASSERT_EQ(field.min_speed, spawned_min);
        ASSERT_EQ(field.max_speed, spawned_max);
    }
}

// The spots are 30 apart, so k = 300/900 = 1/3 and the left one ends at vx of about 1.0833. It
// moves by that much at dt 1 and by twice as much at dt 2, with the same velocity afterwards.
TEST(PhysicsStep, DoublingDtDoublesTheMoveButNotTheImpulse) {
    const double dts[] = {1.0, 2.0, 0.5};
    for (double dt : dts) {
        SCOPED_TRACE("dt " + std::to_string(dt));
        SpotField field;
        use_reference_physics(field, 2);
        link(field, {make_spot(500, 400, 0.75, -0.5, std::sqrt(0.8125)), make_spot(530, 400, -0.25, 0, 0.25)});
        // The sum of the starting speeds. The impulse changes each speed by at most 1/3, so the
        // new total stays well within 10 of it.
        field.spawn_speed_sum = std::sqrt(0.8125) + 0.25;
        const Impulse f = formula_impulse(500, 400, 530, 400, 50, 25, 300, 3000);
        field.step(dt);
        const Spot& a = *field.spots;
        const Spot& b = *a.next_spot;
        EXPECT_EQ(a.vx, 0.75 + f.fx);  // the same change of velocity at any dt
        EXPECT_EQ(b.vx, -0.25 - f.fx);
        EXPECT_EQ(a.vy, -0.5);
        EXPECT_EQ(a.pos_x, 500 + dt * (0.75 + f.fx));
        EXPECT_EQ(a.pos_y, 400 + dt * -0.5);
        EXPECT_EQ(b.pos_x, 530 + dt * (-0.25 - f.fx));
        EXPECT_EQ(b.pos_y, 400.0);
    }
}

TEST(PhysicsStep, DtTwoMovesTwiceAsFarAsDtOne) {
    double moved[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        SpotField field;
        use_free_motion(field, 1);
        link(field, {make_spot(300, 300, 1.25, -2.5, std::hypot(1.25, 2.5))});
        field.spawn_speed_sum = field.spots->speed;
        field.step(i == 0 ? 1.0 : 2.0);
        moved[i] = field.spots->pos_x - 300;
        EXPECT_EQ(field.spots->vx, 1.25);
    }
    EXPECT_EQ(moved[0], 1.25);
    EXPECT_EQ(moved[1], 2.5);
}

struct WallCase {
    const char* what;
    ScreenRect bounds;
    int32_t dot_size;
    double x, y, vx, vy;          // before the step (dt 1)
    // Expected state after one step, with impulses, move and reflections done.
    double want_x, want_y, want_vx, want_vy;
};

// The corner row traced: (4, 860) moves to (3, 863). x is mirrored to 10 - 3 = 7 and y to 1728 -
// 10 - 863 = 855, and both velocity components turn inward. The two axes are handled
// independently.
const WallCase kWallCases[] = {
    {"left: moved to x = 3 is put at 7", {0, 0, 1152, 864}, 10, 4, 400, -1, 0, 7, 400, 1, 0},
    {"right: moved to 1150 is put at 1144", {0, 0, 1152, 864}, 10, 1149, 400, 1, 0, 1144, 400, -1, 0},
    {"top: moved to y = 3 is put at 7", {0, 0, 1152, 864}, 10, 400, 4, 0, -1, 400, 7, 0, 1},
    {"bottom: moved to 862 is put at 856", {0, 0, 1152, 864}, 10, 400, 861, 0, 1, 400, 856, 0, -1},
    {"on the wall is not beyond it", {0, 0, 1152, 864}, 10, 6, 400, -1, 0, 5, 400, -1, 0},
    {"on the right wall", {0, 0, 1152, 864}, 10, 1146, 400, 1, 0, 1147, 400, 1, 0},
    // A wall sets the sign toward the inside, whatever it was.
    {"beyond the left wall moving inward", {0, 0, 1152, 864}, 10, 2, 400, 0.5, 0, 7.5, 400, 0.5, 0},
    {"beyond the right wall moving inward", {0, 0, 1152, 864}, 10, 1150, 400, -0.5, 0, 1144.5, 400, -0.5, 0},
    {"corner", {0, 0, 1152, 864}, 10, 4, 860, -1, 3, 7, 855, 1, -3},
    {"dot size 1", {0, 0, 640, 480}, 1, 0.25, 479.75, -0.5, 0.5, 1.25, 478.75, 0.5, -0.5},
    {"dot size 0: walls on the edges", {0, 0, 640, 480}, 0, 1, 479, -2, 2, 1, 479, 2, -2},
    {"beyond the far wall and then the near one", {0, 0, 100, 100}, 10, 50, 50, 200, 0, 70, 50, 200, 0},
};

TEST(PhysicsStep, WallsHalfADotInsideTheEdges) {
    for (const WallCase& c : kWallCases) {
        SCOPED_TRACE(c.what);
        SpotField field;
        use_free_motion(field, 1);
        // These two must follow use_free_motion, which sets its own dot size and bounds.
        field.params.dot_size = c.dot_size;
        field.bounds = c.bounds;
        link(field, {make_spot(c.x, c.y, c.vx, c.vy, std::hypot(c.vx, c.vy))});
        field.spawn_speed_sum = field.spots->speed;
        field.step(1.0);
        // Exact equality is sound because the table uses whole numbers, halves and quarters, which
        // doubles hold without rounding.
        EXPECT_EQ(field.spots->pos_x, c.want_x);
        EXPECT_EQ(field.spots->pos_y, c.want_y);
        EXPECT_EQ(field.spots->vx, c.want_vx);
        EXPECT_EQ(field.spots->vy, c.want_vy);
        EXPECT_EQ(field.spots->pos_z, 0.0);
    }
}

// The model's loop cannot serve here: at 1e300 subtracting a field width does not change the
// double, so reflecting width by width would not arrive. The test therefore asks only for a finite
// position between the walls.
TEST(PhysicsStep, EnormousOrInfiniteMovesEndBetweenTheWalls) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        double vx;
    } cases[] = {{"1e300", 1e300}, {"-1e300", -1e300}, {"1e18", 1e18}, {"+inf", inf}, {"-inf", -inf}, {"max", 1.7e308}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SpotField field;
        use_free_motion(field, 1);
        link(field, {make_spot(500, 400, c.vx, 0, std::fabs(c.vx))});
        field.spawn_speed_sum = field.spots->speed;
        field.step(1.0);
        const double x = field.spots->pos_x;
        EXPECT_TRUE(std::isfinite(x));
        EXPECT_GE(x, 5.0);
        EXPECT_LE(x, 1147.0);
        EXPECT_EQ(field.spots->pos_y, 400.0);
    }
}

// ---------------------------------------------------------------------------
// Phase 2 statistics.

TEST(PhysicsStats, EmptyListLeaves1000And0) {
    SpotField field;
    use_reference_physics(field, 0);
    // Values the step would not produce for an empty list, so the checks below prove that it
    // resets both fields.
    field.min_speed = 3.0;
    field.max_speed = 4.0;
    field.step(1.0);
    EXPECT_EQ(field.min_speed, 1000.0);
    EXPECT_EQ(field.max_speed, 0.0);
    EXPECT_EQ(field.spots, nullptr);
}

// Radii and velocities are zero, so the speeds handed to the spots are exactly what the step
// measures. In the second row no speed is below 1000, so the minimum keeps its starting value.
TEST(PhysicsStats, RangeOfTheSpeedFieldsBeforeTheCorrection) {
    struct Case {
        const char* what;
        std::vector<double> speeds;
        double s0;
        double want_min, want_max;
    } cases[] = {
        {"three speeds", {2.0, 0.5, 7.0}, 9.5, 0.5, 7.0},
        {"all faster than 1000", {1500.0, 2000.0}, 3500.0, 1000.0, 2000.0},
        {"all zero", {0.0, 0.0}, 0.0, 0.0, 0.0},
        // The correction runs (S = 30, S0 = 0) but the range is the measured one.
        {"corrected afterwards", {10.0, 20.0}, 0.0, 10.0, 20.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SpotField field;
        use_free_motion(field, static_cast<int32_t>(c.speeds.size()));
        std::vector<Spot*> nodes;
        double x = 100;
        for (double s : c.speeds) {
            nodes.push_back(make_spot(x, 400, 0, 0, s));  // speed as last updated; nothing moves it
            x += 100;
        }
        link(field, nodes);
        field.spawn_speed_sum = c.s0;
        field.step(1.0);
        EXPECT_EQ(field.min_speed, c.want_min);
        EXPECT_EQ(field.max_speed, c.want_max);
    }
}

TEST(PhysicsStats, UntouchedSpotKeepsItsLastSpeedValue) {
    // The total uses `speed`, not a fresh length of the velocity.
    SpotField field;
    use_free_motion(field, 1);
    // The velocity has length 3 but speed says 5. The mismatch is deliberate: a step that
    // recomputed the speed would report 3.
    link(field, {make_spot(100, 100, 3, 0, 5)});
    field.spawn_speed_sum = 5.0;
    field.step(1.0);
    EXPECT_EQ(field.spots->speed, 5.0);
    EXPECT_EQ(field.min_speed, 5.0);
    EXPECT_EQ(field.max_speed, 5.0);
    EXPECT_EQ(field.spots->vx, 3.0);
}

// ---------------------------------------------------------------------------
// Phase 3.

constexpr double kWorkedFactor = 0.9777512371933363;  // exp(-0.0225), the worked correction factor

// 50 spots with total 100: 49 at speed 1 and one at speed 51 (last), moving
// horizontally well inside a 1152 x 864 field.
void fill_fifty(SpotField& field, int32_t dot_num) {
    use_free_motion(field, dot_num);
    std::vector<Spot*> nodes;
    // Many of these spots are close together, which is harmless because the radii are zero.
    for (int i = 0; i < 49; ++i) nodes.push_back(make_spot(100 + 10 * i, 100 + 5 * i, 1.0, 0.0, 1.0));
    nodes.push_back(make_spot(300, 700, 51.0, 0.0, 51.0));
    link(field, nodes);
    // The total 100 exceeds this by 22.5, more than the allowed 10, so the correction runs with
    // exponent -22.5 * 0.001 = -0.0225 at dt 1.
    field.spawn_speed_sum = 77.5;
}

TEST(PhysicsCorrection, WorkedValueFactorAndCap) {
    SpotField field;
    fill_fifty(field, 50);
    field.step(1.0);
    const double cap = 200.0 / 50.0;
    ASSERT_EQ(cap, 4.0);
    const std::vector<Spot*> s = pd_test::list_nodes(field.spots);
    for (int i = 0; i < 49; ++i) {
        SCOPED_TRACE("spot " + std::to_string(i));
        EXPECT_EQ(s[static_cast<std::size_t>(i)]->vx, 1.0 * kWorkedFactor);
        EXPECT_EQ(s[static_cast<std::size_t>(i)]->speed, 1.0 * kWorkedFactor);
        EXPECT_EQ(s[static_cast<std::size_t>(i)]->vy, 0.0);
        EXPECT_EQ(s[static_cast<std::size_t>(i)]->vz, 0.0);
        EXPECT_EQ(s[static_cast<std::size_t>(i)]->pos_x, 101.0 + 10 * i);  // moved before the correction
    }
    const double scaled = 51.0 * kWorkedFactor;
    // Factor first, then cap: 51 becomes about 49.87, and q of about 0.0802 brings it to 4. The
    // product is kept unsimplified because it may round to a neighbour of 4, hence the near
    // comparison further down.
    const double q = cap / scaled;
    EXPECT_EQ(s[49]->speed, scaled * q);
    EXPECT_EQ(s[49]->vx, scaled * q);
    EXPECT_NEAR(s[49]->speed, 4.0, 1e-15);
    EXPECT_EQ(s[49]->pos_x, 351.0);
    // The range still shows 1 and 51, the speeds before they were scaled and capped.
    EXPECT_EQ(field.min_speed, 1.0);
    EXPECT_EQ(field.max_speed, 51.0);
}

// All spots sit at the mean speed 2, half the cap of 4, so the factor alone decides the result.
TEST(PhysicsCorrection, UniformFieldScaledByTheWorkedFactor) {
    SpotField field;
    use_free_motion(field, 50);
    std::vector<Spot*> nodes;
    for (int i = 0; i < 50; ++i) nodes.push_back(make_spot(100 + 10 * i, 300, 0.0, 2.0, 2.0));
    link(field, nodes);
    field.spawn_speed_sum = 77.5;
    field.step(1.0);
    for (const Spot* s = field.spots; s != nullptr; s = s->next_spot) {
        EXPECT_EQ(s->vy, 2.0 * kWorkedFactor);
        EXPECT_EQ(s->speed, 2.0 * kWorkedFactor);
        EXPECT_EQ(s->vx, 0.0);
    }
}

TEST(PhysicsCorrection, CapDividesByTheSpotsInTheList) {
    // Whatever dot_num says, the mean is over the 50 spots of the list.
    const int32_t dot_nums[] = {50, 10, 1, 0, -3, 1000};
    for (int32_t n : dot_nums) {
        SCOPED_TRACE("dot_num " + std::to_string(n));
        SpotField field;
        fill_fifty(field, n);
        field.step(1.0);
        const Spot* last = pd_test::list_nodes(field.spots).back();
        const double scaled = 51.0 * kWorkedFactor;
        // The cap is 200/50 = 4 for each n. Had dot_num been the divisor, 10 would give a cap of
        // 20, and 0 would have no usable one.
        EXPECT_EQ(last->speed, scaled * (4.0 / scaled));
        EXPECT_EQ(field.spots->speed, kWorkedFactor);
    }
}

// Exactly 10 on either side counts as within. The cap belongs to the correction, so the spot at 51
// keeps its speed although it is far above twice the mean.
TEST(PhysicsCorrection, WithinTenOfTheSpawnSumNothingChanges) {
    struct Case {
        const char* what;
        double s0;
    } cases[] = {{"S - S0 = 10", 90.0}, {"S - S0 = -10", 110.0}, {"S = S0", 100.0}, {"S - S0 = 9.5", 90.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SpotField field;
        fill_fifty(field, 50);  // total 100, one spot at 51, far above twice the mean
        field.spawn_speed_sum = c.s0;
        field.step(1.0);
        const std::vector<Spot*> s = pd_test::list_nodes(field.spots);
        EXPECT_EQ(s[0]->speed, 1.0);
        EXPECT_EQ(s[0]->vx, 1.0);
        EXPECT_EQ(s[49]->speed, 51.0);
        EXPECT_EQ(s[49]->vx, 51.0);
    }
}

TEST(PhysicsCorrection, JustBeyondTenTheCorrectionRuns) {
    SpotField field;
    fill_fifty(field, 50);
    field.spawn_speed_sum = 89.75;  // S - S0 = 10.25
    field.step(1.0);
    // The exponent is -0.01025, a factor of about 0.99. The fast spot still lands on 4, since the
    // cap comes from the measured total and not from S0.
    const double f = std::exp(((89.75 - 100.0) * 1.0) * 0.001);
    EXPECT_DOUBLE_EQ(field.spots->speed, f);
    EXPECT_LT(field.spots->speed, 1.0);
    EXPECT_NEAR(pd_test::list_nodes(field.spots).back()->speed, 4.0, 1e-15);
}

// Covers both directions: S0 = 77.5 slows the spots, S0 = 150 speeds them up. Even the strongest
// case, exp(0.15), gives about 2.32, below the cap of 4, so the cap does not interfere.
TEST(PhysicsCorrection, FactorActsMoreStronglyForLongerFrames) {
    struct Case {
        double dt;
        double s0;
    } cases[] = {{2.0, 77.5}, {0.5, 77.5}, {1.0, 150.0}, {3.0, 150.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("dt " + std::to_string(c.dt) + " S0 " + std::to_string(c.s0));
        SpotField field;
        use_free_motion(field, 50);
        std::vector<Spot*> nodes;
        for (int i = 0; i < 50; ++i) nodes.push_back(make_spot(100 + 10 * i, 300, 2.0, 0.0, 2.0));
        link(field, nodes);
        field.spawn_speed_sum = c.s0;
        field.step(c.dt);
        const double f = std::exp(((c.s0 - 100.0) * c.dt) * 0.001);
        for (const Spot* s = field.spots; s != nullptr; s = s->next_spot) {
            EXPECT_DOUBLE_EQ(s->speed, 2.0 * f);
            EXPECT_DOUBLE_EQ(s->vx, 2.0 * f);
            // Both start at 2 and take the same multiplication, so they must match exactly.
            EXPECT_EQ(s->speed, s->vx);
        }
    }
}

TEST(PhysicsCorrection, DtZeroMovesNothingAndOnlyTheCapActs) {
    SpotField field;
    use_free_motion(field, 4);
    link(field, {make_spot(100, 100, 1, 0, 1), make_spot(200, 100, 0, 1, 1), make_spot(300, 100, -1, 0, 1),
                 make_spot(400, 100, 0, 37, 37)});
    field.spawn_speed_sum = 10.0;  // S = 40: |S - S0| = 30, the factor exp(0) = 1
    field.step(0.0);
    const std::vector<Spot*> s = pd_test::list_nodes(field.spots);
    EXPECT_EQ(s[0]->vx, 1.0);
    EXPECT_EQ(s[1]->vy, 1.0);
    EXPECT_EQ(s[2]->vx, -1.0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s[static_cast<std::size_t>(i)]->speed, 1.0);
    // Twice the mean of 40 over 4 spots, which is 20. Only the spot at 37 is above it.
    const double cap = 80.0 / 4;
    EXPECT_EQ(s[3]->speed, 37.0 * (cap / 37.0));
    EXPECT_EQ(s[3]->vy, 37.0 * (cap / 37.0));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s[static_cast<std::size_t>(i)]->pos_x, 100.0 * (i + 1));
        EXPECT_EQ(s[static_cast<std::size_t>(i)]->pos_y, 100.0);
    }
}

TEST(PhysicsCorrection, DtZeroStillAppliesTheImpulses) {
    SpotField field;
    use_reference_physics(field, 2);
    link(field, {make_spot(100, 100, 0, 0, 0), make_spot(110, 100, 0, 0, 0)});
    field.spawn_speed_sum = 0.0;  // S = 54: the correction runs with factor 1
    field.step(0.0);
    const Impulse f = formula_impulse(100, 100, 110, 100, 50, 25, 300, 3000);
    // The cap is 108/2 = 54, above both speeds of 27, so with factor 1 the impulses come through
    // unchanged.
    EXPECT_EQ(field.spots->vx, f.fx);
    EXPECT_EQ(field.spots->next_spot->vx, -f.fx);
    EXPECT_EQ(field.spots->pos_x, 100.0);
    EXPECT_EQ(field.spots->next_spot->pos_x, 110.0);
}

TEST(PhysicsCorrection, NoSpotsNoCorrection) {
    SpotField field;
    use_reference_physics(field, 5);  // dot_num says 5, the list is empty
    field.spawn_speed_sum = 0.0;
    field.step(1.0);
    EXPECT_EQ(field.spots, nullptr);
    // With nothing in the list the minimum keeps its starting value, whatever dot_num says.
    EXPECT_EQ(field.min_speed, 1000.0);
}

// ---------------------------------------------------------------------------
// A spawned field of the reference defaults against the model over a few steps.

TEST(PhysicsStep, SpawnedReferenceFieldFollowsTheModel) {
    const uint32_t seeds[] = {1u, 77u, 123456u};
    for (uint32_t seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SpotField field;
        field.apply_area_defaults({0, 0, 400, 300});
        field.params.radius1 = 80.0;   // crowded enough that many pairs interact
        field.params.radius2 = 30.0;
        seed_random(seed);
        field.prepare({0, 0, 400, 300});
        // Taken once after spawning. From here the model runs on its own, so rounding differences
        // can build up over the steps.
        std::vector<RefSpot> ref = snapshot(field);
        int corrected = 0;
        for (int step = 0; step < 8; ++step) {
            const RefResult want = reference_step(ref, field.params, field.bounds, field.spawn_speed_sum, 1.0);
            corrected += want.corrected ? 1 : 0;
            field.step(1.0);
            const std::vector<RefSpot> got = snapshot(field);
            ASSERT_EQ(got.size(), ref.size());
            for (std::size_t i = 0; i < got.size(); ++i) {
                // Relative for large values and absolute near zero: at x = 400 it allows about
                // 4e-7.
                const double tol = 1e-9 * (1.0 + std::fabs(ref[i].x));
                ASSERT_NEAR(got[i].x, ref[i].x, tol) << "step " << step << " spot " << i;
                ASSERT_NEAR(got[i].y, ref[i].y, tol) << "step " << step << " spot " << i;
                ASSERT_NEAR(got[i].vx, ref[i].vx, 1e-9 * (1.0 + std::fabs(ref[i].vx))) << "step " << step;
                ASSERT_NEAR(got[i].vy, ref[i].vy, 1e-9 * (1.0 + std::fabs(ref[i].vy))) << "step " << step;
                ASSERT_NEAR(got[i].speed, ref[i].speed, 1e-9 * (1.0 + ref[i].speed)) << "step " << step;
            }
            ASSERT_NEAR(field.min_speed, want.min_speed, 1e-9);
            ASSERT_NEAR(field.max_speed, want.max_speed, 1e-9 * (1.0 + want.max_speed));
        }
        // Adds the number of corrected steps to the test report without affecting the result. The
        // seed in the key keeps the three values apart, since a repeated key would overwrite the
        // earlier one.
        RecordProperty("corrected_steps_seed_" + std::to_string(seed), corrected);
    }
}

}  // namespace
