// The pair kernels four lanes wide, with AVX2. This file alone is compiled
// with AVX2 allowed (and never FMA); it is called only where the CPU runs it.
#include "sim/pair_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

// For each 4-bit set of passing lanes: those lanes' offsets moved to the
// front, in order; how many.
struct PackTables {
    alignas(16) int32_t offsets[16][4];
    uint8_t counts[16];
};

constexpr PackTables make_pack_tables() {
    PackTables t{};
    for (int bits = 0; bits < 16; ++bits) {
        int n = 0;
        for (int lane = 0; lane < 4; ++lane)
            if ((bits >> lane & 1) != 0) t.offsets[bits][n++] = lane;
        t.counts[bits] = static_cast<uint8_t>(n);
    }
    return t;
}

constexpr PackTables kPack = make_pack_tables();

struct Lanes {
    using V = __m256d;
    static constexpr int32_t kCount = 4;
    static V set1(double v) { return _mm256_set1_pd(v); }
    static V loadu(const double* p) { return _mm256_loadu_pd(p); }
    static void storeu(double* p, V v) { _mm256_storeu_pd(p, v); }
    static V add(V a, V b) { return _mm256_add_pd(a, b); }
    static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
    static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
    static V div(V a, V b) { return _mm256_div_pd(a, b); }
    static V max(V a, V b) { return _mm256_max_pd(a, b); }
    static V sqrt(V a) { return _mm256_sqrt_pd(a); }
    static V negate(V a) { return _mm256_xor_pd(a, _mm256_set1_pd(-0.0)); }
    static V gather(const double* base, const int32_t* at) {
        const __m128d low = _mm_loadh_pd(_mm_load_sd(base + at[0]), base + at[1]);
        const __m128d high = _mm_loadh_pd(_mm_load_sd(base + at[2]), base + at[3]);
        return _mm256_insertf128_pd(_mm256_castpd128_pd256(low), high, 1);
    }
    static unsigned interacting(V d2, V reach) {
        const V apart = _mm256_cmp_pd(d2, _mm256_setzero_pd(), _CMP_GT_OQ);
        return static_cast<unsigned>(_mm256_movemask_pd(_mm256_and_pd(apart, _mm256_cmp_pd(d2, reach, _CMP_LT_OQ))));
    }
    static unsigned below(V d2, V reach) {
        return static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(d2, reach, _CMP_LT_OQ)));
    }
    static V blend(unsigned bits, V a, V b) {
        const __m256i lane_bits = _mm256_setr_epi64x(1, 2, 4, 8);
        const __m256i chosen = _mm256_and_si256(_mm256_set1_epi64x(bits), lane_bits);
        return _mm256_blendv_pd(a, b, _mm256_castsi256_pd(_mm256_cmpeq_epi64(chosen, lane_bits)));
    }
    static V add_where(unsigned bits, V a, V b) { return blend(bits, a, _mm256_add_pd(a, b)); }
    static V sub_where(unsigned bits, V a, V b) { return blend(bits, a, _mm256_sub_pd(a, b)); }
    static V keep_below(V d2, V r, V value) { return _mm256_and_pd(_mm256_cmp_pd(d2, r, _CMP_LT_OQ), value); }
    static std::size_t pack_entries(unsigned bits, int32_t first_entry, int32_t* entries) {
        const __m128i offsets = _mm_load_si128(reinterpret_cast<const __m128i*>(kPack.offsets[bits]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(entries), _mm_add_epi32(_mm_set1_epi32(first_entry), offsets));
        return kPack.counts[bits];
    }
    static void store_interleaved(double* out, V fx, V fy) {
        const V low = _mm256_unpacklo_pd(fx, fy), high = _mm256_unpackhi_pd(fx, fy);
        _mm256_storeu_pd(out, _mm256_permute2f128_pd(low, high, 0x20));
        _mm256_storeu_pd(out + 4, _mm256_permute2f128_pd(low, high, 0x31));
    }
};

}  // namespace

#include "sim/pair_kernels_body.h"

const PairKernels kPairKernelsAvx2{collect_partners, exchange_impulses, sum_group_impulses, 4, VectorWidth::avx2};
#endif
