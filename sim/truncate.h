#pragma once
#include <cstdint>

// Truncation of doubles toward zero with a defined answer for every input.
// A value that has no 32-bit integer (NaN, infinities, out of range) gives
// INT32_MIN, which is what the SSE2 truncating conversion answers for it.
constexpr int32_t truncate_to_int32(double value) {
    if (value > -2147483649.0 && value < 2147483648.0) return static_cast<int32_t>(value);
    return INT32_MIN;
}

// The 32-bit two's complement product and difference, wrapping like the
// platform's integer arithmetic instead of overflowing.
constexpr int32_t wrapping_multiply(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
constexpr int32_t wrapping_subtract(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t wrapping_add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
