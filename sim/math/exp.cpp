// exp(x), correctly rounded.
//
// Fast evaluation, for -745.2 < x < 709.8: x = k ln2/64 + r with k the
// integer nearest x 64/ln2, so |r| <= ln2/128 * (1 + 2^-40) < 2^-7.4, and
// exp(x) = 2^m * 2^(j/64) * exp(r) with k = 64m + j, 0 <= j < 64.
// - r is x - k c1 - k c2 - k c3 (ln2/64 = c1 + c2 + c3 + d, |d| < 2^-131):
//   k c1 and k c2 are exact (|k| < 2^17, c1 and c2 of 36 bits), the two
//   subtractions exact two-sums, k c3 rounded (error < 2^-53 * 2^17 *
//   2^-78.5). Error of r < 2^-112.
// - exp(r) - 1 = r + r^2/2 + r^3 (1/6 + r/24 + ... + r^5/40320) + t with
//   |t| < r^9/9! < 2^-84: r + r^2/2 from an exact square and an exact
//   two-sum, the last term in doubles from the high part of r (about ten
//   roundings of a value below 2^-25: an error below 2^-74.5; the
//   polynomial in Estrin's order, which shortens the chain of operations), the
//   remaining small parts (below 2^-60) added in doubles.
// - 2^(j/64) as a double-double is off by less than 2^-106; times 1 + p
//   through an exact two-product and two-sum, the rest (below 2^-52) in
//   doubles.
// The fast result is therefore within 2^-74 of exp(x) relatively; the
// rounding test allows 2^-70. Where the result is subnormal (m <= -1022)
// it is rounded in units of 2^-1074 directly, so that it is rounded once.
//
// Accurate evaluation: r = x - k ln2 in [0, ln2) in 256-bit fixed point
// (ln2 to 2^-225, |k| < 1100, so r is off by less than 2^-213), exp(r) by
// its Taylor series (each of the at most 60 terms cut off once in the
// product and once in the division: below 2^-216 in all), and the sum times
// 2^k rounded once. The hardest double argument to round (-0x1.12d31a20fb38bp+5,
// whose result has 58 equal bits after the rounding bit) needs an error
// below about 2^-112 relative; this one is below 2^-210.
#include <limits>

#include "sim/math/double_double.h"
#include "sim/math/math_constants.h"
#include "sim/math/power_of_two.h"
#include "sim/math/rounding_test.h"
#include "sim/math/wide_fixed.h"
#include "sim/sim_math.h"

namespace sim_math_detail {

namespace {

using namespace math_constants;

// Adding and taking away 1.5 * 2^52 rounds a double below 2^51 in magnitude
// to the nearest integer (ties to even).
constexpr double kRoundingShift = 0x1.8p52;

// a * 2^m for a normal result, m up to 1024, rounded once.
double scaled(double a, int m) {
    if (m > 1023) return (a * power_of_two(m - 1023)) * power_of_two(1023);
    return a * power_of_two(m);
}

// v * 2^m rounded to a multiple of 2^-1074, for m <= -1022 (v in
// [0.7, 1.42]): the units of the result are rounded from v * 2^(m + 1074).
bool round_subnormal(DoubleDouble v, double bound, int m, double* out) {
    const int shift = m + 1074;
    if (shift < -1) {
        *out = 0.0;  // below a quarter of 2^-1074 after rounding
        return true;
    }
    const double unit_scale = power_of_two(shift);
    const double hi = v.hi * unit_scale;  // exact: powers of two, no underflow
    const double lo = v.lo * unit_scale;
    const double n = hi >= 0x1p52 ? hi : (hi + 0x1p52) - 0x1p52;
    const double f = (hi - n) + lo;  // hi - n is exact
    const double margin = bound * unit_scale + 0x1p-45;
    double units;
    if (f + margin < 0.5 && f - margin > -0.5)
        units = n;
    else if (f - margin > 0.5 && f + margin < 1.5)
        units = n + 1.0;
    else if (f + margin < -0.5 && f - margin > -1.5)
        units = n - 1.0;
    else
        return false;
    *out = units * power_of_two(-1074);
    return true;
}

}  // namespace

bool fast_exp(double x, double* out) {
    if (!(x > -745.2 && x < 709.8)) return false;
    const double kd = (x * k64OverLn2 + kRoundingShift) - kRoundingShift;
    const int k = static_cast<int>(kd);
    const int j = k & 63;
    const int m = (k - j) / 64;

    const DoubleDouble first = two_sum(x, -(kd * kLn2Over64[0]));
    const DoubleDouble second = two_sum(first.hi, -(kd * kLn2Over64[1]));
    const DoubleDouble r = two_sum(second.hi, (first.lo + second.lo) - kd * kLn2Over64[2]);

    // p = exp(r) - 1 = r + r^2/2 + r^3 (1/6 + ... + r^5/40320).
    const double rh = r.hi;
    const double r2 = rh * rh;
    const double t = (kExpTail[0] + rh * kExpTail[1]) +
                     r2 * ((kExpTail[2] + rh * kExpTail[3]) + r2 * (kExpTail[4] + rh * kExpTail[5]));
    const double cube_part = t * (r2 * rh);
    const DoubleDouble square = two_prod(rh, rh);
    const DoubleDouble p_lead = two_sum(rh, 0.5 * square.hi);
    const DoubleDouble p = fast_two_sum(p_lead.hi, ((p_lead.lo + r.lo) + (0.5 * square.lo + rh * r.lo)) + cube_part);

    // v = 2^(j/64) (1 + p) = T + T p.
    const double t_hi = kExp2Table[j][0];
    const double t_lo = kExp2Table[j][1];
    const DoubleDouble tp = two_prod(t_hi, p.hi);
    const DoubleDouble lead = two_sum(t_hi, tp.hi);
    const DoubleDouble v = fast_two_sum(lead.hi, lead.lo + ((tp.lo + t_hi * p.lo) + (t_lo + t_lo * p.hi)));

    const double bound = 0x1p-70 * v.hi;
    if (m <= -1022) return round_subnormal(v, bound, m, out);
    double rounded = 0.0;
    if (!round_if_decided(v, bound, &rounded)) return false;
    *out = scaled(rounded, m);
    return true;
}

double accurate_exp(double x) {
    const WideFixed ln2 = wide_from_words(kLn2Fixed);
    const WideFixed magnitude = wide_from_double(x);
    // Any k near x/ln2 will do: it is moved until 0 <= x - k ln2 < ln2.
    int k = static_cast<int>(x * kInvLn2);
    WideFixed r;
    for (;;) {
        const WideFixed multiple = wide_mul_small(ln2, static_cast<uint32_t>(k < 0 ? -k : k));
        WideFixed plus = x >= 0 ? magnitude : WideFixed{};
        WideFixed minus = x < 0 ? magnitude : WideFixed{};
        if (k < 0)
            plus = wide_add(plus, multiple);
        else
            minus = wide_add(minus, multiple);
        if (wide_compare(plus, minus) < 0) {
            --k;
            continue;
        }
        r = wide_sub(plus, minus);
        if (wide_compare(r, ln2) >= 0) {
            ++k;
            continue;
        }
        break;
    }
    WideFixed sum = wide_integer(1);
    WideFixed term = wide_integer(1);
    for (uint32_t n = 1;; ++n) {
        term = wide_div_small(wide_mul(term, r), n);
        if (wide_is_zero(term)) break;
        sum = wide_add(sum, term);
    }
    return wide_to_double(sum, k);
}

}  // namespace sim_math_detail

double sim_exp(double x) {
    if (x != x) return x + x;
    if (x >= 709.8) return std::numeric_limits<double>::infinity();
    if (x <= -745.2) return 0.0;
    double out = 0.0;
    if (sim_math_detail::fast_exp(x, &out)) return out;
    return sim_math_detail::accurate_exp(x);
}
