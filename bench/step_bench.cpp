// Timing of the physics step and of whole frames at growing spot counts:
// the neighbour grid against the plain loop over every pair.
//
//   cmake --preset native && cmake --build --preset native
//   build/native/bench/pellidrift-bench
#include <benchmark/benchmark.h>

#include <vector>

#include "sim/random.h"
#include "sim/spot_field.h"
#include "platform/software/software_canvas.h"

namespace {

constexpr ScreenRect kArea{0, 0, 1920, 1080};
constexpr int kSettleSteps = 300;

// A field with the defaults for 1920 x 1080 and n spots, settled by 300
// steps: attraction has gathered the spots into clusters, the hard case for
// a grid.
//
// Every timed step starts from that same settled state (restoring it costs a
// copy of the spots, small beside a step), so the figures do not drift as
// the field evolves over the iterations.
struct SettledField {
    SoftwarePens pens;
    SpotField field{pens};
    std::vector<Spot> settled;
    explicit SettledField(int n) {
        field.apply_area_defaults(kArea);
        field.params.dot_num = n;
        seed_random(20261222u);
        field.prepare(kArea);
        for (int i = 0; i < kSettleSteps; ++i) field.step(1.0);
        for (const Spot* s = field.spots; s != nullptr; s = s->next_spot) settled.push_back(*s);
    }
    void restore() {
        std::size_t i = 0;
        for (Spot* s = field.spots; s != nullptr; s = s->next_spot, ++i) {
            Spot* next = s->next_spot;
            *s = settled[i];
            s->next_spot = next;
        }
    }
};

void BM_StepPlain(benchmark::State& state) {
    SettledField f(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        f.restore();
        f.field.step_reference(1.0);
    }
    state.SetComplexityN(state.range(0));
}

void BM_StepFast(benchmark::State& state) {
    SettledField f(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        f.restore();
        f.field.step(1.0);
    }
    state.SetComplexityN(state.range(0));
}

void BM_Frame(benchmark::State& state) {
    SettledField f(static_cast<int>(state.range(0)));
    DotRecorder canvas;
    const std::size_t spots = static_cast<std::size_t>(f.field.spot_count());
    for (auto _ : state) {
        f.restore();
        canvas.clear(spots);
        f.field.advance_and_draw(canvas, 1.0);
    }
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_StepPlain)->Arg(50)->Arg(500)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepFast)
    ->Arg(50)->Arg(500)->Arg(2000)->Arg(10000)->Arg(50000)->Arg(100000)
    ->Unit(benchmark::kMicrosecond)->Complexity();
BENCHMARK(BM_Frame)
    ->Arg(50)->Arg(500)->Arg(2000)->Arg(10000)->Arg(50000)->Arg(100000)
    ->Unit(benchmark::kMicrosecond)->Complexity();

BENCHMARK_MAIN();
