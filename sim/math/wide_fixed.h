#pragma once
// Unsigned fixed-point numbers of 256 bits for the accurate evaluations of
// exp, sin and cos: one 32-bit word of integer part and seven of fraction
// (least significant word first), so a value lies in [0, 2^32) with a
// resolution of 2^-224. Operations that cannot be exact cut off below
// 2^-224 (an error under one unit each). Built from 32- and 64-bit integer
// operations only, the same in every build.
#include <cstdint>

struct WideFixed {
    static constexpr int kWords = 8;
    static constexpr int kFractionBits = 224;
    uint32_t w[kWords] = {};
};

WideFixed wide_from_words(const uint32_t (&words)[WideFixed::kWords]);
WideFixed wide_integer(uint32_t n);
// |x| for |x| < 2^32; bits below 2^-224 are cut off.
WideFixed wide_from_double(double x);

bool wide_is_zero(const WideFixed& a);
int wide_compare(const WideFixed& a, const WideFixed& b);  // -1, 0 or 1
WideFixed wide_add(const WideFixed& a, const WideFixed& b);  // a + b < 2^32
WideFixed wide_sub(const WideFixed& a, const WideFixed& b);  // a >= b
WideFixed wide_mul(const WideFixed& a, const WideFixed& b);  // a * b < 2^32, cut off
WideFixed wide_mul_small(const WideFixed& a, uint32_t n);    // a * n < 2^32
WideFixed wide_div_small(const WideFixed& a, uint32_t n);    // n > 0, cut off

// a * 2^scale rounded to the nearest double (ties to even), subnormal
// results and overflow to infinity included.
double wide_to_double(const WideFixed& a, int scale);
