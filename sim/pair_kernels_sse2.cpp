// The pair kernels two lanes wide, with SSE2: the baseline of every x86 CPU
// the program runs on. Elsewhere one lane, in plain double arithmetic.
#include "sim/pair_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

struct Lanes {
    using V = __m128d;
    static constexpr int32_t kCount = 2;
    static V set1(double v) { return _mm_set1_pd(v); }
    static V loadu(const double* p) { return _mm_loadu_pd(p); }
    static V add(V a, V b) { return _mm_add_pd(a, b); }
    static V sub(V a, V b) { return _mm_sub_pd(a, b); }
    static V mul(V a, V b) { return _mm_mul_pd(a, b); }
    static V div(V a, V b) { return _mm_div_pd(a, b); }
    static V sqrt(V a) { return _mm_sqrt_pd(a); }
    static V negate(V a) { return _mm_xor_pd(a, _mm_set1_pd(-0.0)); }
    static unsigned interacting(V d2, V r1, V r2) {
        const V near = _mm_or_pd(_mm_cmplt_pd(d2, r1), _mm_cmplt_pd(d2, r2));
        return static_cast<unsigned>(_mm_movemask_pd(_mm_and_pd(_mm_cmpgt_pd(d2, _mm_setzero_pd()), near)));
    }
    static V keep_below(V d2, V r, V value) { return _mm_and_pd(_mm_cmplt_pd(d2, r), value); }
    // Each lane is written where the next kept one goes, and kept if it passed.
    static std::size_t pack(unsigned bits, const int32_t* ids, V x, V y, int32_t* packed_ids, double* ax,
                            double* ay) {
        const std::size_t first = bits & 1u;
        _mm_store_sd(ax, x);
        _mm_store_sd(ay, y);
        packed_ids[0] = ids[0];
        _mm_storeh_pd(ax + first, x);
        _mm_storeh_pd(ay + first, y);
        packed_ids[first] = ids[1];
        return first + (bits >> 1);
    }
    static void store_interleaved(double* out, V fx, V fy) {
        _mm_storeu_pd(out, _mm_unpacklo_pd(fx, fy));
        _mm_storeu_pd(out + 2, _mm_unpackhi_pd(fx, fy));
    }
};

}  // namespace

#else
#include <cmath>

namespace {

struct Lanes {
    using V = double;
    static constexpr int32_t kCount = 1;
    static V set1(double v) { return v; }
    static V loadu(const double* p) { return *p; }
    static V add(V a, V b) { return a + b; }
    static V sub(V a, V b) { return a - b; }
    static V mul(V a, V b) { return a * b; }
    static V div(V a, V b) { return a / b; }
    static V sqrt(V a) { return std::sqrt(a); }
    static V negate(V a) { return -a; }
    static unsigned interacting(V d2, V r1, V r2) {
        return static_cast<unsigned>(d2 > 0) & (static_cast<unsigned>(d2 < r1) | static_cast<unsigned>(d2 < r2));
    }
    static V keep_below(V d2, V r, V value) { return d2 < r ? value : 0.0; }
    static std::size_t pack(unsigned bits, const int32_t* ids, V x, V y, int32_t* packed_ids, double* ax,
                            double* ay) {
        *packed_ids = *ids;
        *ax = x;
        *ay = y;
        return bits;
    }
    static void store_interleaved(double* out, V fx, V fy) {
        out[0] = fx;
        out[1] = fy;
    }
};

}  // namespace
#endif

#include "sim/pair_kernels_body.h"

const PairKernels kPairKernelsSse2{collect_pairs, pair_impulses, VectorWidth::sse2};
