// The physics step: pair impulses, movement with reflection and statistics,
// and the correction of the total speed toward the spawn total.
#include <cmath>

#include "sim/sim_math.h"
#include "sim/reflection.h"
#include "sim/spot_field.h"

namespace {

// The impulse between a and b (a earlier in the list), measured at the
// positions the step began with.
inline void apply_pair_impulse(Spot& a, Spot& b, double attraction_r2, double repulsion_r2, double spri, double sott) {
    const double dx = a.pos_x - b.pos_x;
    const double dy = a.pos_y - b.pos_y;
    const double d2 = dx * dx + dy * dy;
    if (!(d2 > 0)) return;
    const bool near1 = d2 < attraction_r2;
    const bool near2 = d2 < repulsion_r2;
    if (!near1 && !near2) return;

    const double ex = b.pos_x - a.pos_x;
    const double ey = b.pos_y - a.pos_y;
    const double ez = b.pos_z - a.pos_z;
    const double length = std::sqrt(ex * ex + ey * ey + ez * ez);
    const double ux = ex / length;
    const double uy = ey / length;

    const double inv = 1.0 / d2;
    const double k = (near1 ? inv * spri : 0.0) + (near2 ? -(inv * sott) : 0.0);
    const double fx = k * ux;
    const double fy = k * uy;

    a.vx = a.vx + fx;
    a.vy = a.vy + fy;
    a.speed = std::sqrt(a.vx * a.vx + a.vy * a.vy);
    b.vx = b.vx - fx;
    b.vy = b.vy - fy;
    b.speed = std::sqrt(b.vx * b.vx + b.vy * b.vy);
}

}  // namespace

void SpotField::step(double dt) {
    // Phase 1: every unordered pair once, in list order.
    const double attraction_r2 = params.radius1 * params.radius1;
    const double repulsion_r2 = params.radius2 * params.radius2;
    for (Spot* a = spots; a != nullptr; a = a->next_spot) {
        for (Spot* b = a->next_spot; b != nullptr; b = b->next_spot)
            apply_pair_impulse(*a, *b, attraction_r2, repulsion_r2, params.spri, params.sott);
    }

    // Phase 2: movement, walls half a dot inside the edges, speed statistics.
    min_speed = 1000.0;
    max_speed = 0.0;
    double total = 0.0;
    int32_t count = 0;
    const double margin = params.dot_size * 0.5;
    for (Spot* s = spots; s != nullptr; s = s->next_spot) {
        s->pos_x = s->pos_x + dt * s->vx;
        s->pos_y = s->pos_y + dt * s->vy;
        reflect_axis(s->pos_x, s->vx, margin, bounds.right);
        reflect_axis(s->pos_y, s->vy, margin, bounds.bottom);
        total = total + s->speed;
        if (s->speed < min_speed) min_speed = s->speed;
        if (s->speed > max_speed) max_speed = s->speed;
        ++count;
    }

    // Phase 3: pull the total back toward the spawn total, capping each spot
    // at twice the mean speed. The mean is over the spots the field holds,
    // which is dot_num whenever the list could hold them all.
    const double target = spawn_speed_sum;
    if (!(std::fabs(total - target) > 10.0) || count == 0) return;
    const double cap = (total + total) / count;
    const double factor = sim_exp(((target - total) * dt) * 0.001);
    for (Spot* s = spots; s != nullptr; s = s->next_spot) {
        s->vx *= factor;
        s->vy *= factor;
        s->vz *= factor;
        s->speed *= factor;
        if (s->speed > cap) {
            const double q = cap / s->speed;
            s->vx *= q;
            s->vy *= q;
            s->vz *= q;
            s->speed *= q;
        }
    }
}
