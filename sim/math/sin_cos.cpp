// sin(x) and cos(x), correctly rounded.
//
// Below 2^-26 in magnitude sin(x) rounds to x (sin x = x (1 - d) with
// d < x^2/6 < 2^-54.5, less than half an ulp of x relatively, also at a
// power of two), and below 2^-27 cos(x) rounds to 1 (1 - x^2/2 lies above
// the midpoint 1 - 2^-54). Otherwise x = k pi/2 + r and the quadrant k mod
// 4 says which of +-sin r and +-cos r is wanted.
//
// Fast evaluation, for 2^-27 <= |x| <= 512: k the integer nearest
// |x| 2/pi, so k < 2^9 and |r| <= pi/4 (1 + 2^-40).
// - r = |x| - k p1 - k p2 - k p3 (pi/2 = p1 + p2 + p3 + d, |d| < 2^-140):
//   k p1 and k p2 exact (p1 and p2 of 44 bits), the subtractions exact
//   two-sums; k p3 rounded. Error of r below 2^-131 + 2^-104 |r|: for
//   sin r a relative error below 2^-131/|r| + 2^-104; for cos r (>= 0.7,
//   slope below 0.71) below 2^-131.
// - |r| = a + b with a = j/512 the nearest table point (|r| - a is exact,
//   |b| <= 2^-10), and with sin a, cos a from the table as hi + lo (errors
//   below 2^-106): sin(a + b) = sin a + cos a b + sin a (cos b - 1)
//   + cos a (sin b - b), cos(a + b) = cos a - sin a b + cos a (cos b - 1)
//   - sin a (sin b - b). The products with b and with the leading -b^2/2
//   of cos b - 1 are exact two-products, added by exact two-sums; the rest
//   of cos b - 1 (below 2^-44) and sin b - b (below b^3/6 <= 2^-32.5) in
//   doubles. sin b - b is below 2^-22.5 of the result (b^2/6 when a = 0,
//   b^3/(6a) otherwise) and comes within 2^-50 relatively, the other
//   terms far closer, so the result is within 2^-72 relatively.
// The rounding test allows 2^-68 + 2^-124/|r|.
//
// Accurate evaluation, for every finite |x| >= 2^-27: |x| = M 2^t with an
// integer M < 2^53; |x| 2/pi mod 4 is M 2^t times the bits of 2/pi from
// about position t on (the earlier bits give multiples of 4), so 352 bits of
// 2/pi starting at a word at or before position t - 2 give the quadrant and
// 224 bits of the fraction, cut off (error below 2^-224). r = fraction *
// pi/2 in 256-bit fixed point, error below 2^-222; |r| is never below
// 2^-62 for a double (no double lies closer to a multiple of pi/2), so r is
// relatively within 2^-160. The Taylor series of sin |r| and cos |r| (at
// most 30 terms, each cut off twice) add below 2^-218. The hardest double
// arguments to round (sin 0x1.598bae9e632f6p-7, 59 equal bits after the
// rounding bit; cos 0x1.34ec2f9fc9c00p+1, 58) need about 2^-112.
#include <cmath>
#include <cstdint>

#include "sim/math/double_double.h"
#include "sim/math/math_constants.h"
#include "sim/math/rounding_test.h"
#include "sim/math/bit_ops.h"
#include "sim/math/wide_fixed.h"
#include "sim/sim_math.h"

namespace sim_math_detail {

namespace {

using namespace math_constants;

constexpr double kRoundingShift = 0x1.8p52;
constexpr double kFastLimit = 512.0;

enum class Wanted { sine, cosine };

// |x| - k pi/2 for the integer k nearest |x| 2/pi, k < 2^9.
DoubleDouble reduced_fast(double ax, double kd) {
    if (kd == 0.0) return {ax, 0.0};
    const DoubleDouble first = two_sum(ax, -(kd * kHalfPiParts[0]));
    const DoubleDouble second = two_sum(first.hi, -(kd * kHalfPiParts[1]));
    return two_sum(second.hi, (first.lo + second.lo) - kd * kHalfPiParts[2]);
}

bool fast_sin_cos(double ax, Wanted wanted, double* out) {
    if (!(ax >= 0x1p-27 && ax <= kFastLimit)) return false;
    const double kd = (ax * kTwoOverPi + kRoundingShift) - kRoundingShift;
    const DoubleDouble r = reduced_fast(ax, kd);
    // cos x = sin(x + pi/2): one quadrant on.
    const int quadrant = (static_cast<int>(kd) + (wanted == Wanted::cosine ? 1 : 0)) & 3;
    const bool cosine_of_r = (quadrant & 1) != 0;
    const bool r_negative = r.hi < 0;
    const DoubleDouble ar = r_negative ? DoubleDouble{-r.hi, -r.lo} : r;

    const double jd = (ar.hi * 512.0 + kRoundingShift) - kRoundingShift;
    const double* row = kSinCosTable[static_cast<int>(jd)];
    const DoubleDouble b = two_sum(ar.hi - jd * 0x1p-9, ar.lo);  // the subtraction is exact
    const DoubleDouble square = two_prod(b.hi, b.hi);
    const double b2 = square.hi;
    const double half_square = -0.5 * square.hi;
    // cos b - 1 = -b^2/2 + b^4/24 - b^6/720, past its exact first part;
    // sin b - b = -b^3/6 + b^5/120 - b^7/5040.
    const double cos_rest = (-0.5 * square.lo - b.hi * b.lo) + (b2 * b2) * (kSinCosTerms[3] - b2 * kSinCosTerms[4]);
    const double sin_rest =
        b.hi * b2 * (b2 * (kSinCosTerms[1] - b2 * kSinCosTerms[2]) - kSinCosTerms[0]) - (0.5 * b2) * b.lo;

    // For sin r: lead sin a, partner cos a; for cos r: lead cos a, partner
    // -sin a. Either way: lead + partner b + lead (cos b - 1) + partner (sin b - b).
    const double lead_hi = cosine_of_r ? row[2] : row[0];
    const double lead_lo = cosine_of_r ? row[3] : row[1];
    const double partner_hi = cosine_of_r ? -row[0] : row[2];
    const double partner_lo = cosine_of_r ? -row[1] : row[3];
    const DoubleDouble along = two_prod(partner_hi, b.hi);
    const DoubleDouble bend = two_prod(lead_hi, half_square);
    const DoubleDouble s1 = two_sum(lead_hi, along.hi);
    const DoubleDouble s2 = two_sum(s1.hi, bend.hi);
    double lo = s1.lo + s2.lo + lead_lo + along.lo + bend.lo;
    lo += partner_hi * b.lo + partner_lo * b.hi + lead_lo * half_square + lead_hi * cos_rest;
    lo += partner_hi * sin_rest;
    DoubleDouble v = fast_two_sum(s2.hi, lo);
    // sin(-|r|) = -sin |r|; the two upper quadrants are the negatives.
    const bool negate = ((quadrant & 2) != 0) != (!cosine_of_r && r_negative);
    if (negate) v = {-v.hi, -v.lo};
    const double relative = 0x1p-68 + (kd != 0.0 ? 0x1p-124 / ar.hi : 0.0);
    return round_if_decided(v, relative * std::fabs(v.hi), out);
}

struct Reduced {
    int quadrant;   // |x| = (quadrant + f) pi/2 with |f| <= 1/2, quadrant mod 4
    bool negative;  // f < 0
    WideFixed r;    // |f| pi/2
};

// Bit `index` (0 = least significant) of the little-endian words.
bool bit_of(const uint32_t* words, int count, int index) {
    return index >= 0 && index < 32 * count && ((words[index / 32] >> (index % 32)) & 1u) != 0;
}

Reduced reduce(double ax) {
    const uint64_t bits = same_bits<uint64_t>(ax);
    const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int t = static_cast<int>(bits >> 52) - 1075;  // ax = mantissa * 2^t, ax normal
    constexpr int kWindowWords = 11;
    // Skip the bits of 2/pi before word `first`; they give multiples of 4.
    const int first = t >= 2 ? (t - 2) / 32 : 0;
    const int shift = t - 32 * first;
    // q = mantissa * (the window's bits as an integer): |x| 2/pi mod 4 is
    // q 2^(shift - 352) mod 4.
    uint32_t q[kWindowWords + 2] = {};
    const uint32_t m_lo = static_cast<uint32_t>(mantissa);
    const uint32_t m_hi = static_cast<uint32_t>(mantissa >> 32);
    for (int i = 0; i < kWindowWords; ++i) {
        const uint32_t word = kTwoOverPiBits[first + kWindowWords - 1 - i];  // little-endian position i
        uint64_t carry = 0;
        uint64_t p = uint64_t{word} * m_lo + q[i] + carry;
        q[i] = static_cast<uint32_t>(p);
        carry = p >> 32;
        p = uint64_t{word} * m_hi + q[i + 1] + carry;
        q[i + 1] = static_cast<uint32_t>(p);
        carry = p >> 32;
        for (int j = i + 2; carry != 0 && j < kWindowWords + 2; ++j) {
            p = uint64_t{q[j]} + carry;
            q[j] = static_cast<uint32_t>(p);
            carry = p >> 32;
        }
    }
    // Fixed point y = q 2^(shift - 352) mod 4: its bit 2^-224 is bit
    // 128 - shift of q.
    const int low = 32 * kWindowWords - shift - WideFixed::kFractionBits;
    WideFixed y;
    for (int index = 0; index < WideFixed::kFractionBits + 2; ++index)
        if (bit_of(q, kWindowWords + 2, low + index)) y.w[index / 32] |= 1u << (index % 32);
    Reduced out{static_cast<int>(y.w[WideFixed::kWords - 1] & 3u), false, {}};
    y.w[WideFixed::kWords - 1] = 0;
    if ((y.w[WideFixed::kWords - 2] >> 31) != 0) {  // fraction >= 1/2
        y = wide_sub(wide_integer(1), y);
        out.quadrant = (out.quadrant + 1) & 3;
        out.negative = true;
    }
    out.r = wide_mul(y, wide_from_words(kHalfPiFixed));
    return out;
}

// first - first z / (a1 a2) + first z^2 / (a1 a2 b1 b2) - ..., the n-th
// divisor (offset + 2n - 1)(offset + 2n): sin r for first = r and offset 1,
// cos r for first = 1 and offset 0. The terms fall at least tenfold each, so
// the sum of the subtracted ones stays below that of the added ones.
WideFixed alternating_series(const WideFixed& first, const WideFixed& z, uint32_t offset) {
    WideFixed added = first, subtracted, term = first;
    for (uint32_t n = 1;; ++n) {
        term = wide_div_small(wide_mul(term, z), (offset + 2 * n - 1) * (offset + 2 * n));
        if (wide_is_zero(term)) break;
        WideFixed& sum = n % 2 != 0 ? subtracted : added;
        sum = wide_add(sum, term);
    }
    return wide_sub(added, subtracted);
}

WideFixed wide_sin(const WideFixed& r) { return alternating_series(r, wide_mul(r, r), 1); }
WideFixed wide_cos(const WideFixed& r) { return alternating_series(wide_integer(1), wide_mul(r, r), 0); }

double accurate_sin_cos(double ax, Wanted wanted) {
    const Reduced reduced = reduce(ax);
    const int quadrant = (reduced.quadrant + (wanted == Wanted::cosine ? 1 : 0)) & 3;
    const bool cosine_of_r = (quadrant & 1) != 0;
    bool negate = (quadrant & 2) != 0;
    if (!cosine_of_r && reduced.negative) negate = !negate;  // sin(-|r|) = -sin |r|
    const double magnitude = wide_to_double(cosine_of_r ? wide_cos(reduced.r) : wide_sin(reduced.r), 0);
    return negate ? -magnitude : magnitude;
}

}  // namespace

bool fast_sin(double ax, double* out) { return fast_sin_cos(ax, Wanted::sine, out); }
bool fast_cos(double ax, double* out) { return fast_sin_cos(ax, Wanted::cosine, out); }
double accurate_sin(double ax) { return accurate_sin_cos(ax, Wanted::sine); }
double accurate_cos(double ax) { return accurate_sin_cos(ax, Wanted::cosine); }

}  // namespace sim_math_detail

double sim_sin(double x) {
    const double ax = std::fabs(x);
    if (!(ax <= 0x1.fffffffffffffp+1023)) return x - x;  // NaN for NaN and the infinities
    if (ax < 0x1p-26) return x;
    double magnitude = 0.0;
    if (!sim_math_detail::fast_sin(ax, &magnitude)) magnitude = sim_math_detail::accurate_sin(ax);
    return x < 0 ? -magnitude : magnitude;
}

double sim_cos(double x) {
    const double ax = std::fabs(x);
    if (!(ax <= 0x1.fffffffffffffp+1023)) return x - x;
    if (ax < 0x1p-27) return 1.0;
    double out = 0.0;
    if (sim_math_detail::fast_cos(ax, &out)) return out;
    return sim_math_detail::accurate_cos(ax);
}
