#pragma once
#include <cstddef>
#include <cstdint>

#include "sim/vector_width.h"

// The pair arithmetic of the grid's step at one vector width. Each width is
// compiled in a file of its own, with that width's instructions allowed
// there only, and is called only where the CPU runs it.
//
// A spot b's earlier partners are found among candidates that lie side by
// side in two arrays of positions; the partners' positions are packed into
// small buffers, and their impulses computed from the packed buffers with
// the reference loop's operations, lane by lane: every width gives the
// reference's bits.

// The squared radii and strengths, as the kernels read them.
struct PairKernelForces {
    double attraction_r2, repulsion_r2, spri, sott;
};

// Room the kernels need past the last packed entry of a buffer.
constexpr std::size_t kPairKernelSlack = 16;

struct PairKernels {
    // Of the candidates [begin, end) of xs/ys/ids, those that interact with
    // a spot at (bx, by), in their order: their ids to `packed_ids`, their
    // positions to `ax`/`ay`. Returns how many. The three buffers need room
    // for end - begin + kPairKernelSlack.
    std::size_t (*collect)(const double* xs, const double* ys, const int32_t* ids, int32_t begin, int32_t end,
                           double bx, double by, const PairKernelForces& forces, int32_t* packed_ids, double* ax,
                           double* ay);
    // The impulses (fx, fy) the n packed partners at ax/ay exchange with the
    // later spot at (bx, by), as a gains them and b loses them, interleaved
    // into `impulses` (room for 2 * (n + kPairKernelSlack)). Every one of the
    // n must interact. May overwrite ax/ay past n, up to the slack.
    void (*impulses)(double* ax, double* ay, std::size_t n, double bx, double by, const PairKernelForces& forces,
                     double* impulses);
    VectorWidth width;
};

// The kernels of that width; the CPU must run it.
const PairKernels& pair_kernels(VectorWidth width);

extern const PairKernels kPairKernelsSse2;
extern const PairKernels kPairKernelsAvx2;
extern const PairKernels kPairKernelsAvx512;
