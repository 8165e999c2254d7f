#include "sim/math/wide_fixed.h"

#include "sim/math/power_of_two.h"
#include "sim/math/bit_ops.h"

namespace {

constexpr int kN = WideFixed::kWords;

// Bit `index` (0 = 2^-224) of a.
bool bit_at(const WideFixed& a, int index) { return (a.w[index / 32] >> (index % 32)) & 1u; }

// Whether any bit below `index` is set.
bool any_below(const WideFixed& a, int index) {
    for (int i = 0; i < index / 32; ++i)
        if (a.w[i] != 0) return true;
    const int rest = index % 32;
    return rest != 0 && (a.w[index / 32] & ((1u << rest) - 1u)) != 0;
}

// The 64 bits of a from bit `index` up (bits past the top are zero).
uint64_t bits_from(const WideFixed& a, int index) {
    uint64_t out = 0;
    for (int b = 0; b < 64; ++b) {
        const int i = index + b;
        if (i >= 0 && i < 32 * kN && bit_at(a, i)) out |= uint64_t{1} << b;
    }
    return out;
}

int top_bit(const WideFixed& a) {
    for (int i = kN - 1; i >= 0; --i)
        if (a.w[i] != 0) return 32 * i + 31 - leading_zeros(a.w[i]);
    return -1;
}

}  // namespace

WideFixed wide_from_words(const uint32_t (&words)[WideFixed::kWords]) {
    WideFixed a;
    for (int i = 0; i < kN; ++i) a.w[i] = words[i];
    return a;
}

WideFixed wide_integer(uint32_t n) {
    WideFixed a;
    a.w[kN - 1] = n;
    return a;
}

WideFixed wide_from_double(double x) {
    WideFixed a;
    const uint64_t bits = same_bits<uint64_t>(x) & ~(uint64_t{1} << 63);
    const int biased = static_cast<int>(bits >> 52);
    if (bits == 0 || biased == 0x7ff) return a;
    // x = mantissa * 2^exponent with an integer mantissa.
    const uint64_t mantissa = biased == 0 ? bits : (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int exponent = (biased == 0 ? 1 : biased) - 1075;
    // Bit b of the mantissa goes to index b + exponent + 224.
    for (int b = 0; b < 53; ++b) {
        if (((mantissa >> b) & 1u) == 0) continue;
        const int index = b + exponent + WideFixed::kFractionBits;
        if (index >= 0 && index < 32 * kN) a.w[index / 32] |= 1u << (index % 32);
    }
    return a;
}

bool wide_is_zero(const WideFixed& a) {
    for (uint32_t word : a.w)
        if (word != 0) return false;
    return true;
}

int wide_compare(const WideFixed& a, const WideFixed& b) {
    for (int i = kN - 1; i >= 0; --i)
        if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
    return 0;
}

WideFixed wide_add(const WideFixed& a, const WideFixed& b) {
    WideFixed r;
    uint64_t carry = 0;
    for (int i = 0; i < kN; ++i) {
        const uint64_t sum = uint64_t{a.w[i]} + b.w[i] + carry;
        r.w[i] = static_cast<uint32_t>(sum);
        carry = sum >> 32;
    }
    return r;
}

WideFixed wide_sub(const WideFixed& a, const WideFixed& b) {
    WideFixed r;
    uint64_t borrow = 0;
    for (int i = 0; i < kN; ++i) {
        const uint64_t diff = uint64_t{a.w[i]} - b.w[i] - borrow;
        r.w[i] = static_cast<uint32_t>(diff);
        borrow = (diff >> 63) & 1u;
    }
    return r;
}

WideFixed wide_mul(const WideFixed& a, const WideFixed& b) {
    // The full product has 2 * kN words with 448 fraction bits; keep
    // words kN - 1 to 2 * kN - 2.
    uint32_t product[2 * kN] = {};
    for (int i = 0; i < kN; ++i) {
        uint64_t carry = 0;
        for (int j = 0; j < kN; ++j) {
            const uint64_t t = uint64_t{a.w[i]} * b.w[j] + product[i + j] + carry;
            product[i + j] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        product[i + kN] = static_cast<uint32_t>(carry);
    }
    WideFixed r;
    for (int i = 0; i < kN; ++i) r.w[i] = product[i + kN - 1];
    return r;
}

WideFixed wide_mul_small(const WideFixed& a, uint32_t n) {
    WideFixed r;
    uint64_t carry = 0;
    for (int i = 0; i < kN; ++i) {
        const uint64_t t = uint64_t{a.w[i]} * n + carry;
        r.w[i] = static_cast<uint32_t>(t);
        carry = t >> 32;
    }
    return r;
}

WideFixed wide_div_small(const WideFixed& a, uint32_t n) {
    WideFixed r;
    uint64_t rest = 0;
    for (int i = kN - 1; i >= 0; --i) {
        const uint64_t t = (rest << 32) | a.w[i];
        r.w[i] = static_cast<uint32_t>(t / n);
        rest = t % n;
    }
    return r;
}

double wide_to_double(const WideFixed& a, int scale) {
    const int top = top_bit(a);
    if (top < 0) return 0.0;
    // a * 2^scale = N * 2^(scale - 224) for the integer N of a's words; its
    // binary exponent is top + scale - 224. Keep 53 bits, or fewer where
    // the result is subnormal (its last bit is worth 2^-1074).
    const int unit = scale - WideFixed::kFractionBits;
    const int exponent = top + unit;
    int drop = top - 52;
    if (exponent < -1022) drop = -1074 - unit;
    if (drop > top + 1) return 0.0;  // below half the least subnormal
    uint64_t kept = 0;
    bool round_up = false;
    if (drop <= 0) {
        kept = bits_from(a, 0) << -drop;  // exact: top < 53
    } else {
        kept = bits_from(a, drop);
        const bool half = bit_at(a, drop - 1);
        round_up = half && (any_below(a, drop - 1) || (kept & 1u) != 0);
    }
    return static_cast<double>(kept + (round_up ? 1u : 0u)) * power_of_two(drop + unit);
}
