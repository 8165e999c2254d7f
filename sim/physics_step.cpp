// The physics step: pair impulses, movement with reflection and statistics,
// and the correction of the total speed toward the spawn total.
#include <cmath>

#include "sim/sim_math.h"
#include "sim/pair_impulse.h"
#include "sim/reflection.h"
#include "sim/spot_field.h"

void SpotField::step(double dt, StepWorkers* workers) { run_step(dt, pair_loop_, workers); }

void SpotField::step_reference(double dt) { run_step(dt, PairLoop::reference, nullptr); }

void SpotField::run_step(double dt, PairLoop loop, StepWorkers* workers) {
    // Phase 1: the impulse of every unordered pair, each spot's in list order.
    const PairForces forces{params.radius1 * params.radius1, params.radius2 * params.radius2, params.spri,
                            params.sott};
    std::size_t listed = 0;
    Spot* const* in_order = nullptr;
    if (loop == PairLoop::grid && grid_.apply_pair_impulses(spots, forces, workers, abandon_step_))
        in_order = grid_.listed_spots(listed);
    else
        apply_pair_impulses_reference(spots, forces, abandon_step_);
    if (step_abandoned()) return;

    // Phase 2: movement, walls half a dot inside the edges, speed statistics.
    // In list order, through the grid's array of the list where it has one;
    // the movement of each spot depends on no other, so there a large field
    // shares it among the step's threads, and the statistics follow in list
    // order.
    const double margin = params.dot_size * 0.5;
    auto move = [&](Spot* s) {
        s->pos_x = s->pos_x + dt * s->vx;
        s->pos_y = s->pos_y + dt * s->vy;
        reflect_axis(s->pos_x, s->vx, margin, bounds.right);
        reflect_axis(s->pos_y, s->vy, margin, bounds.bottom);
    };
    min_speed = 1000.0;
    max_speed = 0.0;
    double total = 0.0;
    int32_t count = 0;
    auto count_speed = [&](double speed) {
        total = total + speed;
        if (speed < min_speed) min_speed = speed;
        if (speed > max_speed) max_speed = speed;
        ++count;
    };
    if (in_order != nullptr) {
        grid_.for_listed_ranges(workers, [&](std::size_t first, std::size_t last) {
            for (std::size_t i = first; i < last; ++i) move(in_order[i]);
        });
        // Moving a spot leaves its speed as it was: where the grid's threads
        // kept the speeds side by side, they are summed from there, and the
        // spots stay in those threads' caches.
        if (const double* speeds = grid_.listed_speeds())
            for (std::size_t i = 0; i < listed; ++i) count_speed(speeds[i]);
        else
            for (std::size_t i = 0; i < listed; ++i) count_speed(in_order[i]->speed);
    } else {
        for (Spot* s = spots; s != nullptr; s = s->next_spot) {
            move(s);
            count_speed(s->speed);
        }
    }

    // Phase 3: pull the total back toward the spawn total, capping each spot
    // at twice the mean speed. The mean is over the spots the field holds,
    // which is dot_num whenever the list could hold them all.
    const double target = spawn_speed_sum;
    if (!(std::fabs(total - target) > 10.0) || count == 0) return;
    const double cap = (total + total) / count;
    const double factor = sim_exp(((target - total) * dt) * 0.001);
    auto correct = [&](Spot* s) {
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
    };
    if (in_order != nullptr) {
        grid_.for_listed_ranges(workers, [&](std::size_t first, std::size_t last) {
            for (std::size_t i = first; i < last; ++i) correct(in_order[i]);
        });
    } else {
        for (Spot* s = spots; s != nullptr; s = s->next_spot) correct(s);
    }
}
