#pragma once
#include <atomic>
#include <cmath>

#include "sim/spot.h"

// What the pair impulses of one step read: the squared radii and the strengths.
struct PairForces {
    double attraction_r2;  // radius1 * radius1
    double repulsion_r2;   // radius2 * radius2
    double spri;           // attraction strength
    double sott;           // repulsion strength
};

// Whether a pair at squared distance d2 interacts: not on the same point, and
// strictly inside either radius. No square root before this test, and no
// branch in it: in a crowded field the outcome is close to random.
inline bool pair_interacts(double d2, const PairForces& f) {
    return (static_cast<unsigned>(d2 > 0) &
            (static_cast<unsigned>(d2 < f.attraction_r2) | static_cast<unsigned>(d2 < f.repulsion_r2))) != 0;
}

// The impulse a pair at these positions exchanges, a earlier in the list;
// false when the pair does not interact. Measured at the positions the step
// began with, every operation in the order the formulas are written, so any
// loop that applies each spot's pairs in list order gives the same bits.
inline bool pair_force_at(double ax, double ay, double az, double bx, double by, double bz, const PairForces& f,
                          double& fx, double& fy) {
    const double dx = ax - bx;
    const double dy = ay - by;
    const double d2 = dx * dx + dy * dy;
    if (!(d2 > 0)) return false;
    const bool near1 = d2 < f.attraction_r2;
    const bool near2 = d2 < f.repulsion_r2;
    if (!near1 && !near2) return false;

    const double ex = bx - ax;
    const double ey = by - ay;
    const double ez = bz - az;
    const double length = std::sqrt(ex * ex + ey * ey + ez * ez);
    const double ux = ex / length;
    const double uy = ey / length;

    const double inv = 1.0 / d2;
    const double k = (near1 ? inv * f.spri : 0.0) + (near2 ? -(inv * f.sott) : 0.0);
    fx = k * ux;
    fy = k * uy;
    return true;
}

inline bool pair_force(const Spot& a, const Spot& b, const PairForces& f, double& fx, double& fy) {
    return pair_force_at(a.pos_x, a.pos_y, a.pos_z, b.pos_x, b.pos_y, b.pos_z, f, fx, fy);
}

inline double speed_of(const Spot& s) { return std::sqrt(s.vx * s.vx + s.vy * s.vy); }

// The impulse between a and b: a gains it, b loses it, and both speeds follow.
inline void apply_pair_impulse(Spot& a, Spot& b, const PairForces& f) {
    double fx, fy;
    if (!pair_force(a, b, f, fx, fy)) return;
    a.vx = a.vx + fx;
    a.vy = a.vy + fy;
    a.speed = speed_of(a);
    b.vx = b.vx - fx;
    b.vy = b.vy - fy;
    b.speed = speed_of(b);
}

// Every unordered pair once, in list order: the reference the fast loops
// are held to. Gives up between two spots once *abandon is true.
inline void apply_pair_impulses_reference(Spot* spots, const PairForces& f,
                                          const std::atomic<bool>* abandon = nullptr) {
    for (Spot* a = spots; a != nullptr; a = a->next_spot) {
        if (abandon != nullptr && abandon->load(std::memory_order_relaxed)) return;
        for (Spot* b = a->next_spot; b != nullptr; b = b->next_spot) apply_pair_impulse(*a, *b, f);
    }
}
