// The floor under the cost of an interacting pair: the arithmetic every
// exact evaluation of a pair's impulse needs (a square root and three
// divisions, with its multiplications and masks) over contiguous arrays of
// offsets, nothing else, at each vector width the CPU has.
//
//   BM_PairFloor/2: SSE2, two pairs an instruction; /4: AVX2; /8: AVX-512F
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

struct Offsets {
    std::vector<double> dx, dy, fx, fy;
    explicit Offsets(std::size_t n) : dx(n), dy(n), fx(n), fy(n) {
        for (std::size_t i = 0; i < n; ++i) {
            dx[i] = 1.0 + static_cast<double>((i * 7919) % 997) * 0.05;
            dy[i] = -2.0 + static_cast<double>((i * 104729) % 991) * 0.04;
        }
    }
};

constexpr std::size_t kPairs = 4096;  // in the first-level cache
constexpr double kR1 = 2500.0, kR2 = 625.0, kSpri = 300.0, kSott = 3000.0;

void floor_sse2(Offsets& o) {
    const __m128d r1 = _mm_set1_pd(kR1), r2 = _mm_set1_pd(kR2), spri = _mm_set1_pd(kSpri);
    const __m128d sott = _mm_set1_pd(kSott), one = _mm_set1_pd(1.0), sign = _mm_set1_pd(-0.0);
    for (std::size_t i = 0; i < kPairs; i += 2) {
        const __m128d dx = _mm_loadu_pd(&o.dx[i]), dy = _mm_loadu_pd(&o.dy[i]);
        const __m128d d2 = _mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy));
        const __m128d length = _mm_sqrt_pd(d2);
        const __m128d ux = _mm_div_pd(dx, length), uy = _mm_div_pd(dy, length);
        const __m128d inv = _mm_div_pd(one, d2);
        const __m128d factor = _mm_add_pd(_mm_and_pd(_mm_cmplt_pd(d2, r1), _mm_mul_pd(inv, spri)),
                                          _mm_and_pd(_mm_cmplt_pd(d2, r2), _mm_xor_pd(_mm_mul_pd(inv, sott), sign)));
        _mm_storeu_pd(&o.fx[i], _mm_mul_pd(factor, ux));
        _mm_storeu_pd(&o.fy[i], _mm_mul_pd(factor, uy));
    }
}

__attribute__((target("avx2"))) void floor_avx2(Offsets& o) {
    const __m256d r1 = _mm256_set1_pd(kR1), r2 = _mm256_set1_pd(kR2), spri = _mm256_set1_pd(kSpri);
    const __m256d sott = _mm256_set1_pd(kSott), one = _mm256_set1_pd(1.0), sign = _mm256_set1_pd(-0.0);
    for (std::size_t i = 0; i < kPairs; i += 4) {
        const __m256d dx = _mm256_loadu_pd(&o.dx[i]), dy = _mm256_loadu_pd(&o.dy[i]);
        const __m256d d2 = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
        const __m256d length = _mm256_sqrt_pd(d2);
        const __m256d ux = _mm256_div_pd(dx, length), uy = _mm256_div_pd(dy, length);
        const __m256d inv = _mm256_div_pd(one, d2);
        const __m256d factor =
            _mm256_add_pd(_mm256_and_pd(_mm256_cmp_pd(d2, r1, _CMP_LT_OQ), _mm256_mul_pd(inv, spri)),
                          _mm256_and_pd(_mm256_cmp_pd(d2, r2, _CMP_LT_OQ), _mm256_xor_pd(_mm256_mul_pd(inv, sott), sign)));
        _mm256_storeu_pd(&o.fx[i], _mm256_mul_pd(factor, ux));
        _mm256_storeu_pd(&o.fy[i], _mm256_mul_pd(factor, uy));
    }
}

__attribute__((target("avx512f"))) void floor_avx512(Offsets& o) {
    const __m512d r1 = _mm512_set1_pd(kR1), r2 = _mm512_set1_pd(kR2), spri = _mm512_set1_pd(kSpri);
    const __m512d sott = _mm512_set1_pd(kSott), one = _mm512_set1_pd(1.0), zero = _mm512_setzero_pd();
    for (std::size_t i = 0; i < kPairs; i += 8) {
        const __m512d dx = _mm512_loadu_pd(&o.dx[i]), dy = _mm512_loadu_pd(&o.dy[i]);
        const __m512d d2 = _mm512_add_pd(_mm512_mul_pd(dx, dx), _mm512_mul_pd(dy, dy));
        const __m512d length = _mm512_mask_sqrt_pd(d2, 0xff, d2);  // GCC 12's _mm512_sqrt_pd warns
        const __m512d ux = _mm512_div_pd(dx, length), uy = _mm512_div_pd(dy, length);
        const __m512d inv = _mm512_div_pd(one, d2);
        const __m512d attraction = _mm512_mask_mul_pd(zero, _mm512_cmp_pd_mask(d2, r1, _CMP_LT_OQ), inv, spri);
        const __m512d repulsion = _mm512_mask_mul_pd(zero, _mm512_cmp_pd_mask(d2, r2, _CMP_LT_OQ), inv, sott);
        const __m512d factor = _mm512_sub_pd(attraction, repulsion);
        _mm512_storeu_pd(&o.fx[i], _mm512_mul_pd(factor, ux));
        _mm512_storeu_pd(&o.fy[i], _mm512_mul_pd(factor, uy));
    }
}

void BM_PairFloor(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    if ((width == 4 && !__builtin_cpu_supports("avx2")) || (width == 8 && !__builtin_cpu_supports("avx512f"))) {
        state.SkipWithError("this CPU lacks that vector width");
        return;
    }
    Offsets o(kPairs);
    for (auto _ : state) {
        if (width == 2) floor_sse2(o);
        if (width == 4) floor_avx2(o);
        if (width == 8) floor_avx512(o);
        benchmark::DoNotOptimize(o.fx.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_pair"] = benchmark::Counter(
        static_cast<double>(kPairs) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_PairFloor)->Arg(2)->Arg(4)->Arg(8);
#endif
