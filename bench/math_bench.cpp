// exp, sin and cos of the simulation beside the C library's, over the
// arguments the simulation gives them: every spawn angle for sin and cos,
// and exp over the factors of the speed correction, (-0.5, 0.5), and over
// its whole finite range.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "sim/sim_math.h"
#include "sim/spawn_turn.h"

namespace {

std::vector<double> spawn_angles() {
    std::vector<double> out;
    for (int draw = 0; draw < 32768; ++draw)
        out.push_back(static_cast<double>(draw) * kSpawnTurn * 3.051850947599719e-5);
    return out;
}

std::vector<double> spread(double low, double high, int count) {
    std::vector<double> out;
    for (int i = 0; i < count; ++i) out.push_back(low + (high - low) * (i + 0.5) / count);
    return out;
}

template <typename F>
void over(benchmark::State& state, const std::vector<double>& args, F f) {
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f(args[i]));
        if (++i == args.size()) i = 0;
    }
}

void BM_Exp(benchmark::State& state) { over(state, spread(-0.5, 0.5, 4096), sim_exp); }
void BM_ExpLibc(benchmark::State& state) { over(state, spread(-0.5, 0.5, 4096), [](double x) { return std::exp(x); }); }
void BM_ExpWholeRange(benchmark::State& state) { over(state, spread(-745.0, 709.0, 4096), sim_exp); }
void BM_ExpWholeRangeLibc(benchmark::State& state) {
    over(state, spread(-745.0, 709.0, 4096), [](double x) { return std::exp(x); });
}
void BM_SinCos(benchmark::State& state) {
    over(state, spawn_angles(), [](double x) { return sim_sin(x) + sim_cos(x); });
}
void BM_SinCosLibc(benchmark::State& state) {
    over(state, spawn_angles(), [](double x) { return std::sin(x) + std::cos(x); });
}
void BM_ExpAccurate(benchmark::State& state) { over(state, spread(-0.5, 0.5, 4096), sim_math_detail::accurate_exp); }
void BM_SinCosAccurate(benchmark::State& state) {
    over(state, spawn_angles(),
         [](double x) { return sim_math_detail::accurate_sin(x + 1.0) + sim_math_detail::accurate_cos(x + 1.0); });
}

}  // namespace

BENCHMARK(BM_Exp);
BENCHMARK(BM_ExpLibc);
BENCHMARK(BM_ExpWholeRange);
BENCHMARK(BM_ExpWholeRangeLibc);
BENCHMARK(BM_SinCos);
BENCHMARK(BM_SinCosLibc);
BENCHMARK(BM_ExpAccurate);
BENCHMARK(BM_SinCosAccurate);
