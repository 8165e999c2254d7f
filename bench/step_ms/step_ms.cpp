// pellidrift-step-ms: milliseconds per step of settled fields, on one thread
// at the SSE2 width, from one source built natively and to WebAssembly, so
// that the two builds' steps compare (scripts/bench-web.sh runs both).
//
//   pellidrift-step-ms [--steps N] SPOTS...
//
// Prints "SPOTS MS" for each count: the median time of N steps (default
// 40), each from the same settled state.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "sim/random.h"
#include "sim/spot_field.h"
#include "sim/step_workers.h"

namespace {

constexpr ScreenRect kArea{0, 0, 1920, 1080};
constexpr int kSettleSteps = 300;

int hardware_threads() {
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : static_cast<int>(count);
}

// A field with the defaults for 1920 x 1080 and n spots, settled by 300
// steps as bench/step_bench.cpp settles it (the same seed: attraction has
// gathered the spots into clusters), on every hardware thread where there
// are threads (the bits are the same for any number). Every timed step
// starts from that settled state.
struct SettledField {
    StepWorkers workers;
    SpotField field;
    std::vector<Spot> settled;
    explicit SettledField(int n) {
        field.use_vector_width(VectorWidth::sse2);
        field.apply_area_defaults(kArea);
        field.set_value({.id = SettingId::dot_num, .integer = n});
        seed_random(20261222u);
        field.take_step_threads(hardware_threads());
        field.prepare(kArea);
        workers.resize(field.step_threads_wanted());
        for (int i = 0; i < kSettleSteps; ++i) field.step(1.0, &workers);
        for (const Spot* s = field.spots; s != nullptr; s = s->next_spot) settled.push_back(*s);
        field.use_step_threads(1);
        workers.resize(field.step_threads_wanted());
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

double median_step_ms(int spots, int steps) {
    SettledField f(spots);
    std::vector<double> times;
    for (int i = 0; i < steps; ++i) {
        f.restore();
        const auto start = std::chrono::steady_clock::now();
        f.field.step(1.0);
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

int usage() {
    std::fputs("usage: pellidrift-step-ms [--steps N] SPOTS...\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int steps = 40;
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--steps") == 0 && i + 1 < argc) {
            steps = std::atoi(argv[++i]);
            if (steps < 1) return usage();
        } else {
            const int spots = std::atoi(argv[i]);
            if (spots < 1) return usage();
            counts.push_back(spots);
        }
    }
    if (counts.empty()) return usage();
    for (int spots : counts) {
        std::printf("%d %.4f\n", spots, median_step_ms(spots, steps));
        std::fflush(stdout);
    }
    return 0;
}
