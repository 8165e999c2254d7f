#pragma once
#include <cmath>

#include "sim/portable_math.h"

// The exp, sin and cos of the simulation. Where the C library is glibc they
// are glibc's own, so a native run gives exactly what any other program on
// the same machine computes from the same formulas; elsewhere (the Windows
// build) the portable versions, which reproduce glibc's bits.
inline double sim_exp(double x) {
#if defined(__GLIBC__)
    return std::exp(x);
#else
    return portable_exp(x);
#endif
}

inline double sim_sin(double x) {
#if defined(__GLIBC__)
    return std::sin(x);
#else
    return portable_sin(x);
#endif
}

inline double sim_cos(double x) {
#if defined(__GLIBC__)
    return std::cos(x);
#else
    return portable_cos(x);
#endif
}
