#include "sim/pair_kernels.h"
#include <initializer_list>

PairKernelForces kernel_forces(const PairForces& forces) {
    // d2 < NaN never holds; -1 where neither radius can hold a pair.
    double reach_r2 = -1.0;
    for (double r2 : {forces.attraction_r2, forces.repulsion_r2})
        if (r2 > reach_r2) reach_r2 = r2;
    return PairKernelForces{forces, reach_r2};
}

const PairKernels& pair_kernels(VectorWidth width) {
#if defined(__x86_64__) || defined(__i386__)
    switch (width) {
        case VectorWidth::avx512: return kPairKernelsAvx512;
        case VectorWidth::avx2: return kPairKernelsAvx2;
        case VectorWidth::sse2: break;
    }
#else
    (void)width;
#endif
    return kPairKernelsSse2;
}
