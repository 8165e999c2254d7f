// The pair kernels, written once over a vector type: included by each
// width's file after it defines `Lanes`, a struct of that width's
// operations. Everything here has internal linkage, so no function compiled
// for one width can stand in for another's at link time.
//
// Lanes provides: V (a vector of doubles), kCount (doubles in V), set1,
// loadu, add, sub, mul, div, sqrt, negate, interacting (the bits of the
// lanes that pass the pair test), keep_below (a value in the lanes where
// d2 < r, +0.0 elsewhere), pack (stores the passing lanes' ids and
// positions side by side, returns how many) and store_interleaved.
#pragma once

namespace {

// The pair test of the reference loop, for one pair: not on the same point,
// and strictly inside either radius.
inline unsigned interacts_one(double d2, const PairKernelForces& f) {
    return static_cast<unsigned>(d2 > 0) &
           (static_cast<unsigned>(d2 < f.attraction_r2) | static_cast<unsigned>(d2 < f.repulsion_r2));
}

std::size_t collect_pairs(const double* xs, const double* ys, const int32_t* ids, int32_t begin, int32_t end,
                          double bx, double by, const PairKernelForces& f, int32_t* packed_ids, double* ax,
                          double* ay) {
    using V = Lanes::V;
    std::size_t n = 0;
    int32_t e = begin;
    const V vbx = Lanes::set1(bx), vby = Lanes::set1(by);
    const V r1 = Lanes::set1(f.attraction_r2), r2 = Lanes::set1(f.repulsion_r2);
    for (; e + Lanes::kCount <= end; e += Lanes::kCount) {
        const V x = Lanes::loadu(xs + e), y = Lanes::loadu(ys + e);
        const V dx = Lanes::sub(x, vbx), dy = Lanes::sub(y, vby);
        const V d2 = Lanes::add(Lanes::mul(dx, dx), Lanes::mul(dy, dy));
        n += Lanes::pack(Lanes::interacting(d2, r1, r2), ids + e, x, y, packed_ids + n, ax + n, ay + n);
    }
    // Every candidate is written and kept only if it counts: no branch on an
    // outcome that is close to random.
    for (; e < end; ++e) {
        const double dx = xs[e] - bx;
        const double dy = ys[e] - by;
        packed_ids[n] = ids[e];
        ax[n] = xs[e];
        ay[n] = ys[e];
        n += interacts_one(dx * dx + dy * dy, f);
    }
    return n;
}

// The reference loop's operations for a pair, a earlier in the list at
// (ax, ay), b later at (bx, by), lane by lane: the z components are 0, so
// the length of (ex, ey, ez) is the square root of d2 exactly; a condition
// that selects a term or 0.0 becomes a mask on the term.
void pair_impulses(double* ax, double* ay, std::size_t n, double bx, double by, const PairKernelForces& f,
                   double* impulses) {
    using V = Lanes::V;
    // The last vector's spare lanes hold a harmless pair, one apart.
    const std::size_t padded = (n + Lanes::kCount - 1) / Lanes::kCount * Lanes::kCount;
    for (std::size_t k = n; k < padded; ++k) {
        ax[k] = 1.0;
        ay[k] = 0.0;
    }
    const V vbx = Lanes::set1(bx), vby = Lanes::set1(by);
    const V r1 = Lanes::set1(f.attraction_r2), r2 = Lanes::set1(f.repulsion_r2);
    const V spri = Lanes::set1(f.spri), sott = Lanes::set1(f.sott), one = Lanes::set1(1.0);
    for (std::size_t k = 0; k < padded; k += Lanes::kCount) {
        const V x = Lanes::loadu(ax + k), y = Lanes::loadu(ay + k);
        const V dx = Lanes::sub(x, vbx), dy = Lanes::sub(y, vby);
        const V d2 = Lanes::add(Lanes::mul(dx, dx), Lanes::mul(dy, dy));
        const V length = Lanes::sqrt(d2);
        const V ux = Lanes::div(Lanes::sub(vbx, x), length);
        const V uy = Lanes::div(Lanes::sub(vby, y), length);
        const V inv = Lanes::div(one, d2);
        const V attraction = Lanes::keep_below(d2, r1, Lanes::mul(inv, spri));
        const V repulsion = Lanes::keep_below(d2, r2, Lanes::negate(Lanes::mul(inv, sott)));
        const V factor = Lanes::add(attraction, repulsion);
        Lanes::store_interleaved(impulses + 2 * k, Lanes::mul(factor, ux), Lanes::mul(factor, uy));
    }
}

}  // namespace
