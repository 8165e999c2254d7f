// Timing of the physics step and of whole frames at growing spot counts:
// the neighbour grid against the plain loop over every pair.
//
//   cmake --preset native && cmake --build --preset native
//   build/native/bench/pellidrift-bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

#include "sim/random.h"
#include "sim/spot_field.h"
#include "sim/step_workers.h"
#include "software/changed_tiles.h"
#include "software/software_canvas.h"

namespace {

constexpr ScreenRect kArea{0, 0, 1920, 1080};

int hardware_threads() {
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : static_cast<int>(count);
}
constexpr int kSettleSteps = 300;

// A field with the defaults for 1920 x 1080 and n spots, settled by 300
// steps: attraction has gathered the spots into clusters, the hard case for
// a grid.
//
// Every timed step starts from that same settled state, so the figures do
// not drift as the field evolves over the iterations. Restoring it copies
// every spot, which costs a tenth of a threaded step of 10,000 spots (the
// spots come back from the workers' caches): in fields large enough to
// start threads it is not timed; in smaller ones it costs less than
// pausing the clock would.
//
// The field settles on every hardware thread (the bits are the same for any
// number), then steps on `threads`, the pool's.
struct SettledField {
    StepWorkers workers;
    SpotField field;
    std::vector<Spot> settled;
    std::size_t pairs = 0;  // interacting pairs of the settled state's step
    explicit SettledField(int n, int threads = 1) {
        field.apply_area_defaults(kArea);
        field.set_value({.id = SettingId::dot_num, .integer = n});
        seed_random(20261222u);
        field.take_step_threads(hardware_threads());
        field.prepare(kArea);
        workers.resize(field.step_threads_wanted());
        for (int i = 0; i < kSettleSteps; ++i) field.step(1.0, &workers);
        for (const Spot* s = field.spots; s != nullptr; s = s->next_spot) settled.push_back(*s);
        pairs = interacting_pairs();
        restore();
        field.use_step_threads(threads);
        workers.resize(field.step_threads_wanted());
    }
    // The interacting pairs of the settled state, counted on their own: by
    // the plain test of every pair where that is quick, by a grid step
    // otherwise (held to the same count by the tests).
    std::size_t interacting_pairs() {
        if (settled.size() > 5000) {
            field.step(1.0, &workers);
            return field.grid().last_step_pairs();
        }
        const PairForces f{field.params.radius1 * field.params.radius1, field.params.radius2 * field.params.radius2,
                           field.params.spri, field.params.sott};
        std::size_t count = 0;
        for (std::size_t a = 0; a < settled.size(); ++a)
            for (std::size_t b = a + 1; b < settled.size(); ++b) {
                const double dx = settled[a].pos_x - settled[b].pos_x, dy = settled[a].pos_y - settled[b].pos_y;
                count += pair_interacts(dx * dx + dy * dy, f) ? 1 : 0;
            }
        return count;
    }
    void restore_untimed(benchmark::State& state) {
        if (settled.size() < GridStep::kThreadedMinimumSpots) {
            restore();
            return;
        }
        state.PauseTiming();
        restore();
        state.ResumeTiming();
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

void count_pairs(benchmark::State& state, const SettledField& f) {
    state.counters["pairs"] = static_cast<double>(f.pairs);
    // Time per interacting pair, in ns.
    state.counters["ns_per_pair"] =
        benchmark::Counter(static_cast<double>(f.pairs) * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                                     benchmark::Counter::kInvert);
}

void BM_StepPlain(benchmark::State& state) {
    SettledField f(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        f.restore_untimed(state);
        f.field.step_reference(1.0);
    }
    count_pairs(state, f);
    state.SetComplexityN(state.range(0));
}

// BM_StepFast/<spots>/<threads>: the grid's step on that many threads.
void BM_StepFast(benchmark::State& state) {
    SettledField f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        f.restore_untimed(state);
        f.field.step(1.0, &f.workers);
    }
    count_pairs(state, f);
}

void step_fast_arguments(benchmark::internal::Benchmark* b) {
    std::vector<int> threads{1};
    const int hardware = hardware_threads();
    for (int t : {2, 4, 8})
        if (t < hardware) threads.push_back(t);
    if (hardware > 1) threads.push_back(hardware);
    for (int spots : {50, 500, 2000, 10000, 50000, 100000})
        for (int t : threads) b->Args({spots, t});
}

void BM_Frame(benchmark::State& state) {
    SettledField f(static_cast<int>(state.range(0)));
    DotRecorder canvas;
    const std::size_t spots = static_cast<std::size_t>(f.field.spot_count());
    for (auto _ : state) {
        f.restore_untimed(state);
        canvas.clear(spots);
        f.field.advance_and_draw(canvas, 1.0);
    }
    state.SetComplexityN(state.range(0));
}

// The 32-bit pixels of a 1920 x 1080 frame and the canvas that paints them,
// clearing what the frame before painted, as the X11 program's back image.
struct FramePixels {
    std::vector<uint32_t> pixels;
    PixelCanvas canvas;
    ChangedTiles changes;
    FramePixels() : pixels(static_cast<std::size_t>(kArea.right) * kArea.bottom, 0u) {
        canvas.set_target(pixels.data(), kArea.right, kArea.bottom, static_cast<std::size_t>(kArea.right));
        changes.resize(kArea.right, kArea.bottom);
    }
    // A frame begins: what the last one painted is cleared before the next dot.
    void begin() {
        changes.begin_frame();
        canvas.track(&changes.painted(), &changes.painted_before());
    }
};

// BM_FrameDrawn/<spots>/<threads>: a frame as the saver makes it at
// 1920 x 1080 in 32-bit pixels: the step, the clear of what the last frame
// drew, every spot painted in its style (on the step's threads where the
// step shares its work) and the frame-rate overlay's box.
void BM_FrameDrawn(benchmark::State& state) {
    SettledField f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    FramePixels frame;
    std::vector<uint32_t>& pixels = frame.pixels;
    const int32_t width = kArea.right, height = kArea.bottom;
    const uint32_t overlay = xrgb_pixel(kOverlayColour);
    for (auto _ : state) {
        f.restore_untimed(state);
        frame.begin();
        f.field.advance_and_draw(frame.canvas, 1.0, &f.workers);
        frame.canvas.prepare_pixels();
        // "FPS: 60" in the overlay's place: about as many pixels as its glyphs.
        for (int32_t row = height - 25; row < height - 12; ++row)
            std::fill(&pixels[static_cast<std::size_t>(row) * width + 5],
                      &pixels[static_cast<std::size_t>(row) * width + 5 + 48], overlay);
        frame.changes.painted().mark(5, height - 25, 5 + 47, height - 13);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["spots"] = static_cast<double>(f.field.spot_count());
    state.counters["tiles"] = static_cast<double>(frame.changes.painted().marked_count());
}

// BM_DotsPainted/<spots>/<threads>: the drawing alone of BM_FrameDrawn: a
// settled field's dots painted into 1920 x 1080 pixels after the clear of
// what the same dots painted before, in bands on that many threads.
void BM_DotsPainted(benchmark::State& state) {
    SettledField f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    DotRecorder recorder;
    recorder.clear(f.settled.size());
    f.field.advance_and_draw(recorder, 1.0, &f.workers);
    const std::vector<Dot>& dots = recorder.dots();
    FramePixels frame;
    StepWorkers workers;
    workers.resize(static_cast<int>(state.range(1)));
    for (auto _ : state) {
        frame.begin();
        frame.canvas.draw_dots(
            FrameDots{dots.data(), dots.size(), &f.field.pens, workers.count() > 1 ? &workers : nullptr});
        frame.canvas.prepare_pixels();
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    state.counters["spots"] = static_cast<double>(dots.size());
}

void frame_drawn_arguments(benchmark::internal::Benchmark* b) {
    std::vector<int> threads{1};
    const int hardware = hardware_threads();
    if (hardware > 2) threads.push_back(2);
    if (hardware > 1) threads.push_back(hardware);
    for (int spots : {50, 2000, 10000, 50000, 100000})
        for (int t : threads) b->Args({spots, t});
}

}  // namespace

BENCHMARK(BM_StepPlain)->Arg(50)->Arg(500)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepFast)->Apply(step_fast_arguments)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Frame)
    ->Arg(50)->Arg(500)->Arg(2000)->Arg(10000)->Arg(50000)->Arg(100000)
    ->Unit(benchmark::kMicrosecond)->Complexity();

BENCHMARK(BM_FrameDrawn)->Apply(frame_drawn_arguments)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_DotsPainted)->Apply(frame_drawn_arguments)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
