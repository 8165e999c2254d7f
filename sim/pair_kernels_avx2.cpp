// The pair kernels four lanes wide, with AVX2. This file alone is compiled
// with AVX2 allowed (and never FMA); it is called only where the CPU runs it.
#include "sim/pair_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

// For each 4-bit set of passing lanes: the 32-bit halves of those lanes'
// doubles moved to the front, in order; the bytes of those lanes' 32-bit
// ids likewise; how many.
struct PackTables {
    alignas(32) int32_t halves[16][8];
    alignas(16) uint8_t id_bytes[16][16];
    uint8_t counts[16];
};

constexpr PackTables make_pack_tables() {
    PackTables t{};
    for (int bits = 0; bits < 16; ++bits) {
        int n = 0;
        for (int lane = 0; lane < 4; ++lane) {
            if ((bits >> lane & 1) == 0) continue;
            t.halves[bits][2 * n] = 2 * lane;
            t.halves[bits][2 * n + 1] = 2 * lane + 1;
            for (int byte = 0; byte < 4; ++byte) t.id_bytes[bits][4 * n + byte] = static_cast<uint8_t>(4 * lane + byte);
            ++n;
        }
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
    static V add(V a, V b) { return _mm256_add_pd(a, b); }
    static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
    static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
    static V div(V a, V b) { return _mm256_div_pd(a, b); }
    static V sqrt(V a) { return _mm256_sqrt_pd(a); }
    static V negate(V a) { return _mm256_xor_pd(a, _mm256_set1_pd(-0.0)); }
    static unsigned interacting(V d2, V r1, V r2) {
        const V near = _mm256_or_pd(_mm256_cmp_pd(d2, r1, _CMP_LT_OQ), _mm256_cmp_pd(d2, r2, _CMP_LT_OQ));
        const V apart = _mm256_cmp_pd(d2, _mm256_setzero_pd(), _CMP_GT_OQ);
        return static_cast<unsigned>(_mm256_movemask_pd(_mm256_and_pd(apart, near)));
    }
    static V keep_below(V d2, V r, V value) { return _mm256_and_pd(_mm256_cmp_pd(d2, r, _CMP_LT_OQ), value); }
    static V pack_lanes(V v, __m256i halves) {
        return _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(v), halves));
    }
    static std::size_t pack(unsigned bits, const int32_t* ids, V x, V y, int32_t* packed_ids, double* ax,
                            double* ay) {
        const __m256i halves = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kPack.halves[bits]));
        _mm256_storeu_pd(ax, pack_lanes(x, halves));
        _mm256_storeu_pd(ay, pack_lanes(y, halves));
        const __m128i id_bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPack.id_bytes[bits]));
        const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ids));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(packed_ids), _mm_shuffle_epi8(lanes, id_bytes));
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

const PairKernels kPairKernelsAvx2{collect_pairs, pair_impulses, VectorWidth::avx2};
#endif
