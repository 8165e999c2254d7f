#pragma once
#include <cstddef>
#include <cstdint>

#include "sim/pair_impulse.h"
#include "sim/vector_width.h"

// The pair arithmetic of the grid's step at one vector width. Each width is
// compiled in a file of its own, with that width's instructions allowed
// there only, and is called only where the CPU runs it.
//
// A spot's partners are found among candidates that lie side by side in two
// arrays of positions, a vector at a time; the entries of those that
// interact are packed into a small buffer, and their impulses computed from
// it with the reference loop's operations, lane by lane, and summed in the
// entries' order: every width gives the reference's bits.

// The squared radii and strengths, as the kernels read them: the step's
// forces and the one radius that decides whether a pair interacts.
struct PairKernelForces {
    PairForces pair;
    // The larger squared radius, leaving out one that is NaN: d2 < reach_r2
    // exactly where d2 < attraction_r2 or d2 < repulsion_r2.
    double reach_r2;
};

PairKernelForces kernel_forces(const PairForces& forces);

// The most spots a group of sum_group holds, at any width.
constexpr std::size_t kGroupLanes = 8;

// Room the kernels need past the last packed entry of a buffer.
constexpr std::size_t kPairKernelSlack = 16;

struct PairKernels {
    // The entries e of [begin, end) whose candidate at (xs[e], ys[e])
    // interacts with a spot at (bx, by), in their order, to `entries` (room
    // for end - begin + kPairKernelSlack). Returns how many.
    std::size_t (*collect)(const double* xs, const double* ys, int32_t begin, int32_t end, double bx, double by,
                           const PairKernelForces& forces, int32_t* entries);
    // The n collected partners of a spot b at (bx, by), all earlier than b
    // in the list: in their order, each partner a (velocity at
    // velocities[2 * targets[e]]) gains F(a, b) and b (at velocities[2 * b])
    // loses it; touched[] marks both.
    void (*exchange)(const double* xs, const double* ys, const int32_t* targets, const int32_t* entries, std::size_t n,
                     double bx, double by, const PairKernelForces& forces, double* velocities, int32_t b,
                     uint8_t* touched);
    // A group of up to kGroupLanes spots (`used` of them, in lanes 0 on, the
    // lanes past them at NaN) at (gx[j], gy[j]), list indices gi[j] and
    // velocities (gvx[j], gvy[j]): each takes the impulses of its partners
    // among the candidates of [begin, end) (list indices targets[e]), in
    // their order, as the reference loop adds them: from an earlier partner
    // p v - F(p, s), from a later one v + F(s, p). Returns the impulses
    // taken, summed over the lanes, and marks in *touched the lanes that
    // took one. `entries` as for collect.
    std::size_t (*sum_group)(const double* xs, const double* ys, const int32_t* targets, int32_t begin, int32_t end,
                             const double* gx, const double* gy, const double* gi, std::size_t used,
                             const PairKernelForces& forces, double* gvx, double* gvy, unsigned* touched,
                             int32_t* entries);
    // The spots of a group: the lanes of the width's vectors.
    std::size_t group_lanes;
    VectorWidth width;
};

// The kernels of that width; the CPU must run it.
const PairKernels& pair_kernels(VectorWidth width);

extern const PairKernels kPairKernelsSse2;
extern const PairKernels kPairKernelsAvx2;
extern const PairKernels kPairKernelsAvx512;
