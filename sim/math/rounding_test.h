#pragma once
#include <cmath>

#include "sim/math/double_double.h"

// The double nearest to every value within `bound` of v = hi + lo (|lo| at
// most half an ulp of hi), when they all have the same nearest double; false
// when the interval holds a rounding midpoint and the value must be
// computed more closely. The bound is widened by far more than the
// rounding errors of lo -/+ bound; rounding is monotonic, so if both ends
// of the interval round to the same double, everything inside does too.
inline bool round_if_decided(DoubleDouble v, double bound, double* out) {
    const double widened = bound + 0x1p-50 * (std::fabs(v.lo) + bound);
    const double low = v.hi + (v.lo - widened);
    const double high = v.hi + (v.lo + widened);
    if (low != high) return false;
    *out = low;
    return true;
}
