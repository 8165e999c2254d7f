// The pair kernels, written once over a vector type: included by each
// width's file after it defines `Lanes`, a struct of that width's
// operations. Everything here has internal linkage, so no function compiled
// for one width can stand in for another's at link time.
//
// Lanes provides: V (a vector of doubles), kCount (doubles in V), set1,
// loadu, gather (the doubles at kCount indices), add, sub, mul, div, sqrt,
// negate, interacting (the bits of the lanes where 0 < d2 < reach),
// keep_below (a value in the lanes where d2 < r, +0.0 elsewhere),
// pack_entries (stores the indices of the passing lanes side by side,
// returns how many) and store_interleaved.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The pair test of the reference loop, for one pair: not on the same point,
// and strictly inside either radius (the larger one, `reach_r2`).
inline unsigned interacts_one(double d2, const PairKernelForces& f) {
    return static_cast<unsigned>(d2 > 0) & static_cast<unsigned>(d2 < f.reach_r2);
}

std::size_t collect_partners(const double* xs, const double* ys, int32_t begin, int32_t end, double bx, double by,
                             const PairKernelForces& f, int32_t* entries) {
    using V = Lanes::V;
    std::size_t n = 0;
    int32_t e = begin;
    const V vbx = Lanes::set1(bx), vby = Lanes::set1(by), reach = Lanes::set1(f.reach_r2);
    for (; e + Lanes::kCount <= end; e += Lanes::kCount) {
        const V dx = Lanes::sub(Lanes::loadu(xs + e), vbx), dy = Lanes::sub(Lanes::loadu(ys + e), vby);
        const V d2 = Lanes::add(Lanes::mul(dx, dx), Lanes::mul(dy, dy));
        n += Lanes::pack_entries(Lanes::interacting(d2, reach), e, entries + n);
    }
    // Every candidate is written and kept only if it counts: no branch on an
    // outcome that is close to random.
    for (; e < end; ++e) {
        const double dx = xs[e] - bx;
        const double dy = ys[e] - by;
        entries[n] = e;
        n += interacts_one(dx * dx + dy * dy, f);
    }
    return n;
}

// The reference loop's impulse F(a, b) for the partners p at the n entries
// and a spot s at (sx, sy), a vector at a time, lane by lane: with
// `s_is_first` a = s and b = p (the partner is later in the list), else
// a = p and b = s. Hands each vector's impulses, interleaved (fx, fy), to
// take(k, impulses, lanes) for the entries from k on. The z components are
// 0, so the length of (ex, ey, ez) is the square root of d2 exactly; a
// condition that selects a term or 0.0 becomes a mask on the term. The lanes
// of a last, partial vector repeat the first entry.
template <bool s_is_first, typename Take>
inline void for_each_impulse(const double* xs, const double* ys, const int32_t* entries, std::size_t n, double sx,
                             double sy, const PairKernelForces& f, Take&& take) {
    using V = Lanes::V;
    if (n == 0) return;
    const std::size_t padded = (n + Lanes::kCount - 1) / Lanes::kCount * Lanes::kCount;
    alignas(64) int32_t last_entries[Lanes::kCount];
    for (std::size_t k = 0; k < static_cast<std::size_t>(Lanes::kCount); ++k)
        last_entries[k] = entries[padded - Lanes::kCount + k < n ? padded - Lanes::kCount + k : 0];
    const V vsx = Lanes::set1(sx), vsy = Lanes::set1(sy);
    const V r1 = Lanes::set1(f.pair.attraction_r2), r2 = Lanes::set1(f.pair.repulsion_r2);
    const V spri = Lanes::set1(f.pair.spri), sott = Lanes::set1(f.pair.sott), one = Lanes::set1(1.0);
    alignas(64) double impulses[2 * Lanes::kCount];
    for (std::size_t k = 0; k < padded; k += Lanes::kCount) {
        const int32_t* at = k + Lanes::kCount <= n ? entries + k : last_entries;
        const V x = Lanes::gather(xs, at), y = Lanes::gather(ys, at);
        // dx = ax - bx; its square is the same either way round.
        const V dx = Lanes::sub(x, vsx), dy = Lanes::sub(y, vsy);
        const V d2 = Lanes::add(Lanes::mul(dx, dx), Lanes::mul(dy, dy));
        const V length = Lanes::sqrt(d2);
        // (ex, ey) = b - a
        const V ex = s_is_first ? dx : Lanes::sub(vsx, x);
        const V ey = s_is_first ? dy : Lanes::sub(vsy, y);
        const V ux = Lanes::div(ex, length);
        const V uy = Lanes::div(ey, length);
        const V inv = Lanes::div(one, d2);
        const V attraction = Lanes::keep_below(d2, r1, Lanes::mul(inv, spri));
        const V repulsion = Lanes::keep_below(d2, r2, Lanes::negate(Lanes::mul(inv, sott)));
        const V factor = Lanes::add(attraction, repulsion);
        Lanes::store_interleaved(impulses, Lanes::mul(factor, ux), Lanes::mul(factor, uy));
        const std::size_t lanes = n - k < static_cast<std::size_t>(Lanes::kCount) ? n - k : Lanes::kCount;
        take(k, impulses, lanes);
    }
}

// A velocity (vx, vy) plus or minus an impulse, each component rounded once.
#if defined(__SSE2__)
inline void add_impulse(double* v, const double* impulse) {
    _mm_storeu_pd(v, _mm_add_pd(_mm_loadu_pd(v), _mm_loadu_pd(impulse)));
}
#else
inline void add_impulse(double* v, const double* impulse) {
    v[0] = v[0] + impulse[0];
    v[1] = v[1] + impulse[1];
}
#endif

// Each earlier partner a gains F(a, b), and the spot b loses it, in order.
void exchange_impulses(const double* xs, const double* ys, const int32_t* targets, const int32_t* entries, std::size_t n,
                       double bx, double by, const PairKernelForces& f, double* velocities, int32_t b,
                       uint8_t* touched) {
#if defined(__SSE2__)
    __m128d vb = _mm_loadu_pd(velocities + 2 * b);
    for_each_impulse<false>(xs, ys, entries, n, bx, by, f, [&](std::size_t k, const double* impulses, std::size_t lanes) {
        for (std::size_t j = 0; j < lanes; ++j) {
            const int32_t a = targets[entries[k + j]];
            const __m128d impulse = _mm_load_pd(impulses + 2 * j);
            vb = _mm_sub_pd(vb, impulse);
            _mm_storeu_pd(velocities + 2 * a, _mm_add_pd(_mm_loadu_pd(velocities + 2 * a), impulse));
            touched[a] = 1;
        }
    });
    _mm_storeu_pd(velocities + 2 * b, vb);
#else
    double vx = velocities[2 * b], vy = velocities[2 * b + 1];
    for_each_impulse<false>(xs, ys, entries, n, bx, by, f, [&](std::size_t k, const double* impulses, std::size_t lanes) {
        for (std::size_t j = 0; j < lanes; ++j) {
            const int32_t a = targets[entries[k + j]];
            vx = vx - impulses[2 * j];
            vy = vy - impulses[2 * j + 1];
            add_impulse(velocities + 2 * a, impulses + 2 * j);
            touched[a] = 1;
        }
    });
    velocities[2 * b] = vx;
    velocities[2 * b + 1] = vy;
#endif
    if (n != 0) touched[b] = 1;
}

// The spot s at (sx, sy) takes from each partner p, in order: from an
// earlier one v - F(p, s), from a later one v + F(s, p).
template <bool from_later>
void take_impulses_from(const double* xs, const double* ys, const int32_t* entries, std::size_t n, double sx, double sy,
                        const PairKernelForces& f, double* v) {
#if defined(__SSE2__)
    __m128d vs = _mm_loadu_pd(v);
    for_each_impulse<from_later>(xs, ys, entries, n, sx, sy, f, [&](std::size_t, const double* impulses,
                                                                   std::size_t lanes) {
        for (std::size_t j = 0; j < lanes; ++j) {
            const __m128d impulse = _mm_load_pd(impulses + 2 * j);
            vs = from_later ? _mm_add_pd(vs, impulse) : _mm_sub_pd(vs, impulse);
        }
    });
    _mm_storeu_pd(v, vs);
#else
    for_each_impulse<from_later>(xs, ys, entries, n, sx, sy, f, [&](std::size_t, const double* impulses,
                                                                   std::size_t lanes) {
        for (std::size_t j = 0; j < lanes; ++j) {
            v[0] = from_later ? v[0] + impulses[2 * j] : v[0] - impulses[2 * j];
            v[1] = from_later ? v[1] + impulses[2 * j + 1] : v[1] - impulses[2 * j + 1];
        }
    });
#endif
}

void take_impulses(const double* xs, const double* ys, const int32_t* entries, std::size_t n, double sx, double sy,
                   const PairKernelForces& f, bool from_later, double* v) {
    if (from_later)
        take_impulses_from<true>(xs, ys, entries, n, sx, sy, f, v);
    else
        take_impulses_from<false>(xs, ys, entries, n, sx, sy, f, v);
}

}  // namespace
