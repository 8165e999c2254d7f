// The pair kernels, written once over a vector type: included by each
// width's file after it defines `Lanes`, a struct of that width's
// operations. Everything here has internal linkage, so no function compiled
// for one width can stand in for another's at link time.
//
// Lanes provides: V (a vector of doubles), kCount (doubles in V), set1,
// loadu, storeu, gather (the doubles at kCount indices), add, sub, mul, div,
// sqrt, negate, max, interacting (the bits of the lanes where
// 0 < d2 < reach), below (the bits of the lanes where d2 < reach),
// keep_below (a value in the lanes where d2 < r, +0.0 elsewhere), add_where
// and sub_where (a + b, a - b in the lanes of the bits, a elsewhere), blend
// (b in the lanes of the bits, a elsewhere), pack_entries (stores the
// indices of the passing lanes side by side, returns how many) and
// store_interleaved.
#pragma once
#include <algorithm>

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

// The step's squared radii and strengths in every lane, and 1.
struct ForceLanes {
    Lanes::V r1, r2, spri, sott, one;
    explicit ForceLanes(const PairKernelForces& f)
        : r1(Lanes::set1(f.pair.attraction_r2)),
          r2(Lanes::set1(f.pair.repulsion_r2)),
          spri(Lanes::set1(f.pair.spri)),
          sott(Lanes::set1(f.pair.sott)),
          one(Lanes::set1(1.0)) {}
};

// The reference loop's impulse (fx, fy) of pairs at squared distance d2,
// its root `length`, in the direction (ex, ey) = b - a, lane by lane: a
// condition that selects a term or 0.0 becomes a mask on the term.
inline void impulse_along(const ForceLanes& c, Lanes::V ex, Lanes::V ey, Lanes::V length, Lanes::V d2,
                          Lanes::V& fx, Lanes::V& fy) {
    const Lanes::V ux = Lanes::div(ex, length);
    const Lanes::V uy = Lanes::div(ey, length);
    const Lanes::V inv = Lanes::div(c.one, d2);
    const Lanes::V attraction = Lanes::keep_below(d2, c.r1, Lanes::mul(inv, c.spri));
    const Lanes::V repulsion = Lanes::keep_below(d2, c.r2, Lanes::negate(Lanes::mul(inv, c.sott)));
    const Lanes::V factor = Lanes::add(attraction, repulsion);
    fx = Lanes::mul(factor, ux);
    fy = Lanes::mul(factor, uy);
}

// The reference loop's impulse F(a, b) for the partners p at the n entries
// and a spot s at (sx, sy), all earlier than s in the list (a = p and
// b = s), a vector at a time, lane by lane. Hands each vector's impulses, interleaved (fx, fy), to
// take(k, impulses, lanes) for the entries from k on. The z components are
// 0, so the length of (ex, ey, ez) is the square root of d2 exactly; a
// condition that selects a term or 0.0 becomes a mask on the term. The lanes
// of a last, partial vector repeat the first entry.
template <typename Take>
inline void for_each_impulse(const double* xs, const double* ys, const int32_t* entries, std::size_t n, double sx,
                             double sy, const PairKernelForces& f, Take&& take) {
    using V = Lanes::V;
    if (n == 0) return;
    const std::size_t padded = (n + Lanes::kCount - 1) / Lanes::kCount * Lanes::kCount;
    alignas(64) int32_t last_entries[Lanes::kCount];
    for (std::size_t k = 0; k < static_cast<std::size_t>(Lanes::kCount); ++k)
        last_entries[k] = entries[padded - Lanes::kCount + k < n ? padded - Lanes::kCount + k : 0];
    const V vsx = Lanes::set1(sx), vsy = Lanes::set1(sy);
    const ForceLanes forces(f);
    alignas(64) double impulses[2 * Lanes::kCount];
    for (std::size_t k = 0; k < padded; k += Lanes::kCount) {
        const int32_t* at = k + Lanes::kCount <= n ? entries + k : last_entries;
        const V x = Lanes::gather(xs, at), y = Lanes::gather(ys, at);
        // dx = ax - bx
        const V dx = Lanes::sub(x, vsx), dy = Lanes::sub(y, vsy);
        const V d2 = Lanes::add(Lanes::mul(dx, dx), Lanes::mul(dy, dy));
        const V length = Lanes::sqrt(d2);
        // (ex, ey) = b - a
        const V ex = Lanes::sub(vsx, x);
        const V ey = Lanes::sub(vsy, y);
        V fx, fy;
        impulse_along(forces, ex, ey, length, d2, fx, fy);
        Lanes::store_interleaved(impulses, fx, fy);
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
    for_each_impulse(xs, ys, entries, n, bx, by, f, [&](std::size_t k, const double* impulses, std::size_t lanes) {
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
    for_each_impulse(xs, ys, entries, n, bx, by, f, [&](std::size_t k, const double* impulses, std::size_t lanes) {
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

// The entries e of [begin, end) whose candidate at (xs[e], ys[e]) lies
// within reach of the box [min_x, max_x] x [min_y, max_y], in their order,
// to `entries`; returns how many. Rounding is monotonic, so a spot in the
// box lies no nearer a candidate, rounded, than the box does: no candidate
// left out interacts with any spot in the box.
std::size_t collect_near_box(const double* xs, const double* ys, int32_t begin, int32_t end, const double* box,
                             const PairKernelForces& f, int32_t* entries) {
    using V = Lanes::V;
    std::size_t n = 0;
    int32_t e = begin;
    const V min_x = Lanes::set1(box[0]), max_x = Lanes::set1(box[1]);
    const V min_y = Lanes::set1(box[2]), max_y = Lanes::set1(box[3]);
    const V zero = Lanes::set1(0.0), reach = Lanes::set1(f.reach_r2);
    for (; e + Lanes::kCount <= end; e += Lanes::kCount) {
        const V x = Lanes::loadu(xs + e), y = Lanes::loadu(ys + e);
        const V dx = Lanes::max(Lanes::max(Lanes::sub(min_x, x), Lanes::sub(x, max_x)), zero);
        const V dy = Lanes::max(Lanes::max(Lanes::sub(min_y, y), Lanes::sub(y, max_y)), zero);
        const V d2 = Lanes::add(Lanes::mul(dx, dx), Lanes::mul(dy, dy));
        n += Lanes::pack_entries(Lanes::below(d2, reach), e, entries + n);
    }
    for (; e < end; ++e) {
        const double dx = std::max(std::max(box[0] - xs[e], xs[e] - box[1]), 0.0);
        const double dy = std::max(std::max(box[2] - ys[e], ys[e] - box[3]), 0.0);
        entries[n] = e;
        n += static_cast<unsigned>(dx * dx + dy * dy < f.reach_r2);
    }
    return n;
}

// A group of spots, one a lane (lanes past `used` at NaN, so that they
// meet no partner), at (gx[j], gy[j]) with list indices gi[j] and
// velocities (gvx[j], gvy[j]): each lane takes the impulses of the partners
// among the candidates of [begin, end) (list indices targets[e]), in the
// candidates' order, from an earlier partner p v - F(p, s), from a later
// one v + F(s, p). Only the direction (b - a) depends on which spot comes
// first: d2, its root and the factor are the same either way round. The
// direction is taken in each lane's own order, not negated: where the
// spots share a coordinate, x - y and y - x are both +0. A lane a pair does
// not reach keeps its velocity as it was (-0.0 stays -0.0).
// Returns the impulses taken, summed over the lanes; marks in *touched the
// lanes that took one.
std::size_t sum_group_impulses(const double* xs, const double* ys, const int32_t* targets, int32_t begin, int32_t end,
                               const double* gx, const double* gy, const double* gi, std::size_t used,
                               const PairKernelForces& f, double* gvx, double* gvy, unsigned* touched,
                               int32_t* entries) {
    using V = Lanes::V;
    double box[4] = {gx[0], gx[0], gy[0], gy[0]};
    for (std::size_t j = 1; j < used; ++j) {
        box[0] = std::min(box[0], gx[j]);
        box[1] = std::max(box[1], gx[j]);
        box[2] = std::min(box[2], gy[j]);
        box[3] = std::max(box[3], gy[j]);
    }
    const std::size_t n = collect_near_box(xs, ys, begin, end, box, f, entries);
    if (n == 0) return 0;
    const V sx = Lanes::loadu(gx), sy = Lanes::loadu(gy), si = Lanes::loadu(gi);
    V vx = Lanes::loadu(gvx), vy = Lanes::loadu(gvy);
    const V reach = Lanes::set1(f.reach_r2);
    const ForceLanes forces(f);
    std::size_t taken = 0;
    unsigned marks = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const int32_t e = entries[k];
        const V px = Lanes::set1(xs[e]), py = Lanes::set1(ys[e]);
        const V sp_x = Lanes::sub(sx, px), sp_y = Lanes::sub(sy, py);
        const V d2 = Lanes::add(Lanes::mul(sp_x, sp_x), Lanes::mul(sp_y, sp_y));
        const unsigned bits = Lanes::interacting(d2, reach);
        if (bits == 0) continue;
        // The lanes whose spot comes after the partner: a = p, b = s.
        const unsigned earlier = Lanes::below(Lanes::set1(static_cast<double>(targets[e])), si);
        const V length = Lanes::sqrt(d2);
        // (ex, ey) = b - a
        const V ex = Lanes::blend(earlier, Lanes::sub(px, sx), sp_x);
        const V ey = Lanes::blend(earlier, Lanes::sub(py, sy), sp_y);
        V fx, fy;
        impulse_along(forces, ex, ey, length, d2, fx, fy);
        vx = Lanes::sub_where(bits & earlier, Lanes::add_where(bits & ~earlier, vx, fx), fx);
        vy = Lanes::sub_where(bits & earlier, Lanes::add_where(bits & ~earlier, vy, fy), fy);
        taken += static_cast<std::size_t>(__builtin_popcount(bits));
        marks |= bits;
    }
    Lanes::storeu(gvx, vx);
    Lanes::storeu(gvy, vy);
    *touched |= marks;
    return taken;
}

}  // namespace
