#pragma once
// Double-double arithmetic: a value held as hi + lo with |lo| <= ulp(hi)/2,
// built only from IEEE double addition and multiplication rounded to
// nearest (no fused multiply-add), so every build gives the same bits.
// Error bounds with u = 2^-53 (Joldes, Muller and Popescu, "Tight and
// rigorous error bounds for basic building blocks of double-word
// arithmetic", 2017): dd_add relative 3u^2 / (1 - 4u), dd_mul 7u^2 (5u^2
// with an FMA, which is not used), dd_mul_d 3u^2; below 2^-101 each,
// barring underflow, which the callers' ranges exclude.

struct DoubleDouble {
    double hi;
    double lo;
};

// a + b exactly as s + e (Knuth).
inline DoubleDouble two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    const double e = (a - (s - bb)) + (b - bb);
    return {s, e};
}

// a + b exactly as s + e, for |a| >= |b| or a == 0 (Dekker).
inline DoubleDouble fast_two_sum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// a split into a 26-bit and a 27-bit half (Veltkamp), |a| < 2^995.
inline DoubleDouble veltkamp_split(double a) {
    const double c = 134217729.0 * a;  // 2^27 + 1
    const double hi = c - (c - a);
    return {hi, a - hi};
}

// a * b exactly as p + e (Dekker), barring overflow and underflow.
inline DoubleDouble two_prod(double a, double b) {
    const double p = a * b;
    const DoubleDouble x = veltkamp_split(a);
    const DoubleDouble y = veltkamp_split(b);
    const double e = ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo;
    return {p, e};
}

inline DoubleDouble dd_add(DoubleDouble a, DoubleDouble b) {
    const DoubleDouble s = two_sum(a.hi, b.hi);
    const DoubleDouble t = two_sum(a.lo, b.lo);
    DoubleDouble r = fast_two_sum(s.hi, s.lo + t.hi);
    r = fast_two_sum(r.hi, r.lo + t.lo);
    return r;
}

inline DoubleDouble dd_add_d(DoubleDouble a, double b) {
    const DoubleDouble s = two_sum(a.hi, b);
    return fast_two_sum(s.hi, s.lo + a.lo);
}

inline DoubleDouble dd_mul(DoubleDouble a, DoubleDouble b) {
    const DoubleDouble p = two_prod(a.hi, b.hi);
    const double cross = a.hi * b.lo + a.lo * b.hi;
    return fast_two_sum(p.hi, p.lo + cross);
}

inline DoubleDouble dd_mul_d(DoubleDouble a, double b) {
    const DoubleDouble p = two_prod(a.hi, b);
    return fast_two_sum(p.hi, p.lo + a.lo * b);
}
