#pragma once
#include <cstdint>
#include <limits>

#include "sim/math/bit_ops.h"

// 2^e exactly for e in [-1074, 1023]; infinity above, 0 below.
inline double power_of_two(int e) {
    if (e > 1023) return std::numeric_limits<double>::infinity();
    if (e < -1074) return 0.0;
    if (e < -1022) return same_bits<double>(uint64_t{1} << (e + 1074));
    return same_bits<double>(static_cast<uint64_t>(e + 1023) << 52);
}
