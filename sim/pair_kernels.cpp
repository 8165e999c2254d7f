#include "sim/pair_kernels.h"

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
