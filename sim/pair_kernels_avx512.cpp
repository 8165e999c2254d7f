// The pair kernels eight lanes wide, with AVX-512F. This file alone is
// compiled with AVX-512F allowed (and never FMA); it is called only where
// the CPU runs it.
#include "sim/pair_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

struct Lanes {
    using V = __m512d;
    static constexpr int32_t kCount = 8;
    static V set1(double v) { return _mm512_set1_pd(v); }
    static V loadu(const double* p) { return _mm512_loadu_pd(p); }
    static void storeu(double* p, V v) { _mm512_storeu_pd(p, v); }
    static V add(V a, V b) { return _mm512_add_pd(a, b); }
    static V sub(V a, V b) { return _mm512_sub_pd(a, b); }
    static V mul(V a, V b) { return _mm512_mul_pd(a, b); }
    static V div(V a, V b) { return _mm512_div_pd(a, b); }
    static V max(V a, V b) { return _mm512_mask_max_pd(a, 0xff, a, b); }
    // Through the masked form: GCC 12's unmasked one warns of an
    // uninitialised source.
    static V sqrt(V a) { return _mm512_mask_sqrt_pd(a, 0xff, a); }
    static V negate(V a) {
        return _mm512_castsi512_pd(
            _mm512_xor_si512(_mm512_castpd_si512(a), _mm512_set1_epi64(static_cast<long long>(0x8000000000000000ull))));
    }
    static V gather(const double* base, const int32_t* at) {
        // The masked form: GCC 12's unmasked one warns as sqrt's does.
        return _mm512_mask_i32gather_pd(_mm512_setzero_pd(), 0xff,
                                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), base, 8);
    }
    static unsigned interacting(V d2, V reach) {
        return _mm512_cmp_pd_mask(d2, reach, _CMP_LT_OQ) & _mm512_cmp_pd_mask(d2, _mm512_setzero_pd(), _CMP_GT_OQ);
    }
    static unsigned below(V d2, V reach) { return _mm512_cmp_pd_mask(d2, reach, _CMP_LT_OQ); }
    static V add_where(unsigned bits, V a, V b) { return _mm512_mask_add_pd(a, static_cast<__mmask8>(bits), a, b); }
    static V sub_where(unsigned bits, V a, V b) { return _mm512_mask_sub_pd(a, static_cast<__mmask8>(bits), a, b); }
    static V blend(unsigned bits, V a, V b) { return _mm512_mask_mov_pd(a, static_cast<__mmask8>(bits), b); }
    static V keep_below(V d2, V r, V value) { return _mm512_maskz_mov_pd(_mm512_cmp_pd_mask(d2, r, _CMP_LT_OQ), value); }
    static std::size_t pack_entries(unsigned bits, int32_t first_entry, int32_t* entries) {
        const __m512i lanes = _mm512_add_epi32(_mm512_set1_epi32(first_entry),
                                               _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0));
        _mm512_mask_storeu_epi32(entries, 0xff, _mm512_maskz_compress_epi32(static_cast<__mmask16>(bits), lanes));
        return static_cast<std::size_t>(__builtin_popcount(bits));
    }
    static void store_interleaved(double* out, V fx, V fy) {
        // Masked forms throughout: GCC 12's unmasked ones warn as sqrt's does.
        const V low = _mm512_mask_unpacklo_pd(fx, 0xff, fx, fy), high = _mm512_mask_unpackhi_pd(fx, 0xff, fx, fy);
        _mm512_storeu_pd(out, _mm512_permutex2var_pd(low, _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11), high));
        _mm512_storeu_pd(out + 8, _mm512_permutex2var_pd(low, _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15), high));
    }
};

}  // namespace

#include "sim/pair_kernels_body.h"

const PairKernels kPairKernelsAvx512{collect_partners, exchange_impulses, sum_group_impulses, 8, VectorWidth::avx512};
#endif
