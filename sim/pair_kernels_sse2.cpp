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
    static void storeu(double* p, V v) { _mm_storeu_pd(p, v); }
    static V add(V a, V b) { return _mm_add_pd(a, b); }
    static V sub(V a, V b) { return _mm_sub_pd(a, b); }
    static V mul(V a, V b) { return _mm_mul_pd(a, b); }
    static V div(V a, V b) { return _mm_div_pd(a, b); }
    static V max(V a, V b) { return _mm_max_pd(a, b); }
    static V sqrt(V a) { return _mm_sqrt_pd(a); }
    static V negate(V a) { return _mm_xor_pd(a, _mm_set1_pd(-0.0)); }
    static V gather(const double* base, const int32_t* at) {
        return _mm_loadh_pd(_mm_load_sd(base + at[0]), base + at[1]);
    }
    static unsigned interacting(V d2, V reach) {
        return static_cast<unsigned>(_mm_movemask_pd(_mm_and_pd(_mm_cmpgt_pd(d2, _mm_setzero_pd()), _mm_cmplt_pd(d2, reach))));
    }
    static unsigned below(V d2, V reach) { return static_cast<unsigned>(_mm_movemask_pd(_mm_cmplt_pd(d2, reach))); }
    static V blend(unsigned bits, V a, V b) {
        const __m128i lane_bits = _mm_set_epi32(0, 2, 0, 1);
        const __m128i chosen = _mm_and_si128(_mm_set1_epi32(static_cast<int>(bits)), lane_bits);
        // Both halves of a lane's 64 bits compare equal only where its bit is set.
        const __m128i equal = _mm_cmpeq_epi32(chosen, lane_bits);
        const __m128d take = _mm_castsi128_pd(_mm_and_si128(equal, _mm_shuffle_epi32(equal, 0xb1)));
        return _mm_or_pd(_mm_and_pd(take, b), _mm_andnot_pd(take, a));
    }
    static V add_where(unsigned bits, V a, V b) { return blend(bits, a, _mm_add_pd(a, b)); }
    static V sub_where(unsigned bits, V a, V b) { return blend(bits, a, _mm_sub_pd(a, b)); }
    static V keep_below(V d2, V r, V value) { return _mm_and_pd(_mm_cmplt_pd(d2, r), value); }
    // Each lane is written where the next kept one goes, and kept if it passed.
    static std::size_t pack_entries(unsigned bits, int32_t first_entry, int32_t* entries) {
        const std::size_t first = bits & 1u;
        entries[0] = first_entry;
        entries[first] = first_entry + 1;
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
    static void storeu(double* p, V v) { *p = v; }
    static V add(V a, V b) { return a + b; }
    static V sub(V a, V b) { return a - b; }
    static V mul(V a, V b) { return a * b; }
    static V div(V a, V b) { return a / b; }
    static V max(V a, V b) { return std::max(a, b); }
    static V sqrt(V a) { return std::sqrt(a); }
    static V negate(V a) { return -a; }
    static V gather(const double* base, const int32_t* at) { return base[*at]; }
    static unsigned interacting(V d2, V reach) { return static_cast<unsigned>(d2 > 0) & static_cast<unsigned>(d2 < reach); }
    static unsigned below(V d2, V reach) { return static_cast<unsigned>(d2 < reach); }
    static V blend(unsigned bits, V a, V b) { return bits != 0 ? b : a; }
    static V add_where(unsigned bits, V a, V b) { return bits != 0 ? a + b : a; }
    static V sub_where(unsigned bits, V a, V b) { return bits != 0 ? a - b : a; }
    static V keep_below(V d2, V r, V value) { return d2 < r ? value : 0.0; }
    static std::size_t pack_entries(unsigned bits, int32_t first_entry, int32_t* entries) {
        *entries = first_entry;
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

const PairKernels kPairKernelsSse2{collect_partners, exchange_impulses, sum_group_impulses, static_cast<std::size_t>(Lanes::kCount), VectorWidth::sse2};
