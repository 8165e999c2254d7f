#pragma once
// glibc on x86-64 picks one of two builds of exp and sin/cos at load time
// (with and without fused multiply-adds), which differ in the last bit for a
// few arguments. Natively the simulation uses glibc's own functions, so runs
// pinned to the bits of one build are checked only where glibc runs that one.
#if !defined(_WIN32)
#include <bit>
#include <cmath>
#include <cstdint>

namespace pd_test {

inline bool glibc_exp_uses_fma() {
    volatile double x = 0.04664;
    return std::bit_cast<uint64_t>(std::exp(x)) == 0x3ff0c390008f9f57;
}

inline bool glibc_sin_uses_fma() {
    volatile double x = (3611.0 * 6.2831852) * 3.051850947599719e-5;
    return std::bit_cast<uint64_t>(std::sin(x)) == 0x3fe46dcc3566508d;
}

}  // namespace pd_test
#endif
