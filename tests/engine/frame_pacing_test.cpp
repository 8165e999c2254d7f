// The frame loop's arithmetic: the 32-frame time-step average, tick deltas
// from a counter that may run backwards, the adaptive sleep, the load
// samples and figure, the FPS window and the overlay text.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "engine/frame_pacing.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A counter of 3,000,000 ticks per second: 50,000 ticks are 1/60 s and
// 100,000 ticks 1/30 s.
const double kSecondsPerTick3MHz = 1.0 / 3000000.0;
constexpr uint64_t kTicks60Hz = 50000;
constexpr uint64_t kTicks30Hz = 100000;

// A counter of 2^20 ticks per second, whose tick length is exact.
constexpr double kSecondsPerTick2p20 = 1.0 / 1048576.0;

double add_frame(RunningMean32& ring, uint64_t ticks) {
    return ring.add(time_step_sample(ticks, kSecondsPerTick3MHz));
}

TEST(TimeStep, FirstFramesAreKThirtySecondsOfTheMean) {
    RunningMean32 ring;
    for (int k = 1; k <= 31; ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        EXPECT_EQ(add_frame(ring, kTicks60Hz), k / 32.0);
    }
}

TEST(TimeStep, SteadySixtyHertzSettlesAtExactlyOne) {
    RunningMean32 ring;
    for (int k = 1; k <= 200; ++k) {
        const double dt = add_frame(ring, kTicks60Hz);
        if (k >= 32) {
            SCOPED_TRACE("frame " + std::to_string(k));
            ASSERT_EQ(dt, 1.0);
        }
    }
}

TEST(TimeStep, SteadyThirtyHertzGivesTwo) {
    RunningMean32 ring;
    double dt = 0.0;
    for (int k = 1; k <= 32; ++k) dt = add_frame(ring, kTicks30Hz);
    EXPECT_EQ(dt, 2.0);
}

TEST(TimeStep, FirstFrameIsAThirtySecondOfTheSetUpInterval) {
    // Half a second between the set-up's counter reading and the first frame
    // (a counter with an exact tick length): 30 units of 1/60 s, of which the
    // first time step is 1/32.
    RunningMean32 ring;
    EXPECT_EQ(ring.add(time_step_sample(524288, kSecondsPerTick2p20)), 30.0 / 32.0);
}

TEST(TimeStep, NewFramesReplaceTheOldestOnes) {
    RunningMean32 ring;
    for (int k = 0; k < 32; ++k) add_frame(ring, kTicks60Hz);
    double dt = 0.0;
    for (int k = 0; k < 16; ++k) dt = add_frame(ring, kTicks30Hz);
    EXPECT_EQ(dt, 1.5);  // 16 frames of 1/60 s and 16 of 1/30 s
    for (int k = 0; k < 16; ++k) dt = add_frame(ring, kTicks30Hz);
    EXPECT_EQ(dt, 2.0);
    EXPECT_EQ(ring.index, 0u);
}

TEST(RunningMean32, SumIsCarriedNotRecomputed) {
    // 1e16 + 1.0 rounds back to 1e16, so the carried sum loses the 1.0s added
    // while the large sample is in the ring; once it leaves, only the newest
    // 1.0 remains. A sum recomputed from the ring would be 32.
    RunningMean32 ring;
    EXPECT_EQ(ring.add(1e16), 1e16);
    for (int k = 0; k < 31; ++k) ring.add(1.0);
    EXPECT_EQ(ring.sum, 1e16);
    EXPECT_EQ(ring.add(1.0), 1.0);
}

TEST(RunningMean32, WritesEachSlotInTurnAndWraps) {
    RunningMean32 ring;
    for (int k = 0; k < 32; ++k) ring.add(k + 1.0);
    EXPECT_EQ(ring.index, 0u);
    EXPECT_EQ(ring.sum, 528.0);  // 1 + 2 + ... + 32
    ring.add(100.0);
    EXPECT_EQ(ring.index, 1u);
    EXPECT_EQ(ring.slots[0], 100.0);
    EXPECT_EQ(ring.slots[1], 2.0);
    EXPECT_EQ(ring.sum, 627.0);
}

struct DistanceCase {
    int64_t current;
    int64_t last;
    uint64_t expected;
};

const DistanceCase kDistanceCases[] = {
    {10, 3, 7},
    {3, 10, 7},  // a counter reading lower than the last one
    {5, 5, 0},
    {-1, 1, 2},
    {1, -1, 2},
    {INT64_MAX, 0, 9223372036854775807u},
    {0, INT64_MAX, 9223372036854775807u},
    {INT64_MIN, 0, 9223372036854775808u},
    {0, INT64_MIN, 9223372036854775808u},
    {INT64_MAX, INT64_MIN, UINT64_MAX},
    {INT64_MIN, INT64_MAX, UINT64_MAX},
    {INT64_MIN, INT64_MIN, 0},
};

TEST(CounterDistance, LargerMinusSmaller) {
    for (const DistanceCase& c : kDistanceCases) {
        SCOPED_TRACE("current " + std::to_string(c.current) + ", last " + std::to_string(c.last));
        EXPECT_EQ(counter_distance(c.current, c.last), c.expected);
    }
}

TEST(TickConversions, ExactTickLength) {
    EXPECT_EQ(frame_duration_ms(1048576, kSecondsPerTick2p20), 1000.0);
    EXPECT_EQ(frame_duration_ms(16384, kSecondsPerTick2p20), 15.625);
    EXPECT_EQ(frame_duration_ms(0, kSecondsPerTick2p20), 0.0);
    EXPECT_EQ(time_step_sample(16384, kSecondsPerTick2p20), 0.9375 / 32.0);  // 1/64 s is 0.9375 of 1/60 s
    EXPECT_EQ(pace_ratio(1048576, 60, kSecondsPerTick2p20), 60.0);
    EXPECT_EQ(pace_ratio(16384, 64, kSecondsPerTick2p20), 1.0);
    EXPECT_EQ(pace_ratio(16384, 0, kSecondsPerTick2p20), 0.0);
    EXPECT_EQ(pace_ratio(16384, -32, kSecondsPerTick2p20), -0.5);
    EXPECT_EQ(pace_ratio(kTicks60Hz, 60, kSecondsPerTick3MHz), 1.0);
    EXPECT_EQ(frame_duration_ms(UINT64_MAX, kSecondsPerTick2p20), 18446744073709551616.0 * 1000.0 / 1048576.0);
    EXPECT_EQ(pace_ratio(UINT64_MAX, INT32_MAX, 1.0), 18446744073709551616.0 * 2147483647.0);
}

TEST(TickConversions, EvaluatedInTheWrittenOrder) {
    // A 10 MHz counter, whose tick length 1e-7 is not exact: these tick
    // counts give other last bits when the factors are taken in another
    // order, so each expected value is the formula in its written order.
    const double spt = 1.0 / 10000000.0;
    const double step = 15.0 * 60.0 * spt * 0.03125;
    EXPECT_NE(step, 15.0 * spt * 60.0 * 0.03125);
    EXPECT_EQ(time_step_sample(15, spt), step);

    const double ms = 22.0 * 1000.0 * spt;
    EXPECT_NE(ms, 22.0 * spt * 1000.0);
    EXPECT_EQ(frame_duration_ms(22, spt), ms);

    const double ratio = 15.0 * 60.0 * spt;
    EXPECT_NE(ratio, 15.0 * spt * 60.0);
    EXPECT_EQ(pace_ratio(15, 60, spt), ratio);
}

struct SleepCase {
    int32_t sleep_ms;
    double ratio;
    int32_t expected;
};

const SleepCase kSleepCases[] = {
    {5, 0.5, 6},                        // too fast: sleep longer
    {5, 1.5, 4},                        // too slow: sleep less
    {5, 1.0, 5},                        // exactly on target
    {0, 0.0, 1},                        // targetfps 0: every frame counts as too fast
    {7, -0.5, 8},                       // targetfps below 0 likewise
    {0, 1.5, 0},                        // never below 0
    {1, 1.5, 0},
    {-3, 1.0, 0},                       // a negative sleep becomes 0
    {-3, 0.5, 0},
    {5, std::nextafter(1.0, 0.0), 6},   // just below 1.0
    {5, std::nextafter(1.0, 2.0), 4},   // just above 1.0
    {5, kInf, 4},
    {5, -kInf, 6},
    {5, kNaN, 5},                       // neither below nor above
    {-3, kNaN, 0},
    {INT32_MAX, 0.5, INT32_MAX},        // no upper limit, but no overflow
    {INT32_MAX, 1.5, INT32_MAX - 1},
    {INT32_MIN, 1.5, 0},
    {INT32_MIN, 0.5, 0},
};

TEST(PacedSleep, OneMillisecondTowardTheTarget) {
    for (const SleepCase& c : kSleepCases) {
        SCOPED_TRACE("sleep " + std::to_string(c.sleep_ms) + ", ratio " + std::to_string(c.ratio));
        EXPECT_EQ(paced_sleep_ms(c.sleep_ms, c.ratio), c.expected);
    }
}

TEST(PacedSleep, TargetFpsZeroGrowsEveryFrame) {
    int32_t sleep = 0;
    for (int k = 1; k <= 50; ++k) {
        sleep = paced_sleep_ms(sleep, pace_ratio(kTicks60Hz, 0, kSecondsPerTick3MHz));
        ASSERT_EQ(sleep, k);
    }
}

struct LoadCase {
    double frame_ms;
    double previous_sleep_ms;
    double expected;
};

const LoadCase kLoadCases[] = {
    {20.0, 5.0, 75.0 * 0.03125},   // 75 % busy
    {40.0, 30.0, 25.0 * 0.03125},
    {16.0, 16.0, 0.0},             // the whole frame asleep
    {10.0, 0.0, 100.0 * 0.03125},  // no sleep measured: fully busy
    {0.0, 0.0, 100.0 * 0.03125},   // a frame of zero length
    {0.0, 5.0, 100.0 * 0.03125},
    {-0.0, 0.0, 100.0 * 0.03125},
    {kInf, 0.0, 100.0 * 0.03125},
    {kNaN, 0.0, 100.0 * 0.03125},
    {10.0, kNaN, 100.0 * 0.03125},
    {1e-310, 5.0, 100.0 * 0.03125},  // overflows to -inf
};

TEST(LoadSample, BusyShareOfTheFrame) {
    for (const LoadCase& c : kLoadCases) {
        SCOPED_TRACE("frame " + std::to_string(c.frame_ms) + " ms, previous sleep " +
                     std::to_string(c.previous_sleep_ms) + " ms");
        EXPECT_EQ(load_sample(c.frame_ms, c.previous_sleep_ms), c.expected);
    }
}

TEST(LoadSample, FramesWithoutSleepAverageToAHundred) {
    RunningMean32 load;
    const double frame_ms = frame_duration_ms(kTicks60Hz, kSecondsPerTick3MHz);
    for (int k = 0; k < 32; ++k) load.add(load_sample(frame_ms, 0.0));
    EXPECT_EQ(load.sum, 100.0);
    EXPECT_EQ(load_figure(load.sum), 100u);
}

struct FigureCase {
    double sum;
    uint32_t expected;
};

const FigureCase kFigureCases[] = {
    {100.0, 100u},
    {99.999, 99u},
    {37.5, 37u},
    {0.5, 0u},
    {0.0, 0u},
    {-0.5, 0u},                    // toward zero
    {-1.5, 4294967295u},           // -1 as "%u" prints it
    {2147483647.9, 2147483647u},
    {2147483648.0, 2147483648u},   // no 32-bit integer
    {-2147483648.5, 2147483648u},
    {1e10, 2147483648u},
    {kInf, 2147483648u},
    {-kInf, 2147483648u},
    {kNaN, 2147483648u},
};

TEST(LoadFigure, TruncatedTowardZero) {
    for (const FigureCase& c : kFigureCases) {
        SCOPED_TRACE("sum " + std::to_string(c.sum));
        EXPECT_EQ(load_figure(c.sum), c.expected);
    }
}

struct FpsFrame {
    double elapsed_ms;
    int32_t shown;      // the figure returned
    int32_t frames;     // frames in the current window afterwards
    double start_ms;    // the current window's start afterwards
};

void run_fps_frames(int32_t published_before, const FpsFrame* frames, std::size_t count) {
    FpsWindow window;  // the set-up starts it at elapsed_ms 0
    int32_t published = published_before;
    for (std::size_t i = 0; i < count; ++i) {
        const FpsFrame& f = frames[i];
        SCOPED_TRACE("frame at " + std::to_string(f.elapsed_ms) + " ms");
        EXPECT_EQ(count_fps_frame(window, published, f.elapsed_ms), f.shown);
        EXPECT_EQ(published, f.shown);
        EXPECT_EQ(window.frames, f.frames);
        EXPECT_EQ(window.start_ms, f.start_ms);
    }
}

TEST(FpsWindow, ClosesOnlyStrictlyAfterASecond) {
    // An earlier run left 7 published; it shows until this run's first window
    // closes. 1000 ms after the start does not close it; the frame that does
    // is the first of the next window.
    const FpsFrame frames[] = {
        {100.0, 7, 1, 0.0},   {200.0, 7, 2, 0.0},   {300.0, 7, 3, 0.0},   {400.0, 7, 4, 0.0},
        {500.0, 7, 5, 0.0},   {600.0, 7, 6, 0.0},   {700.0, 7, 7, 0.0},   {800.0, 7, 8, 0.0},
        {900.0, 7, 9, 0.0},   {1000.0, 7, 10, 0.0},
        {1100.0, 10, 1, 1100.0},
        {1600.0, 10, 2, 1100.0},
        {2100.0, 10, 3, 1100.0},
        {2100.5, 3, 1, 2100.5},
        {5000.0, 1, 1, 5000.0},  // a long frame closes a window of one frame
    };
    run_fps_frames(7, frames, std::size(frames));
}

TEST(FpsWindow, ShowsZeroBeforeAnyWindowOfTheProcessClosed) {
    const FpsFrame frames[] = {
        {16.0, 0, 1, 0.0},
        {1000.0, 0, 2, 0.0},
        {1000.0001, 2, 1, 1000.0001},
    };
    run_fps_frames(0, frames, std::size(frames));
}

TEST(FpsWindow, CountHeldAtTheTopWhenTheClockStops) {
    FpsWindow window{0.0, INT32_MAX};
    int32_t published = 5;
    EXPECT_EQ(count_fps_frame(window, published, kNaN), 5);
    EXPECT_EQ(window.frames, INT32_MAX);
    EXPECT_EQ(count_fps_frame(window, published, 2000.0), INT32_MAX);
    EXPECT_EQ(window.frames, 1);
}

struct OverlayCase {
    bool show_fps;
    int32_t fps;
    bool show_cpu;
    uint32_t cpu;
    std::size_t capacity;
    const char* expected;
};

const OverlayCase kOverlayCases[] = {
    {false, 60, false, 37, 260, ""},
    {true, 60, false, 37, 260, "FPS: 60"},
    {true, 60, true, 37, 260, "FPS: 60 / CPU: 37"},
    {false, 60, true, 37, 260, "CPU: 37"},
    {true, 0, true, 100, 260, "FPS: 0 / CPU: 100"},
    {true, -12, false, 0, 260, "FPS: -12"},
    {true, INT32_MIN, true, 4294967295u, 260, "FPS: -2147483648 / CPU: 4294967295"},
    {false, 0, true, 2147483648u, 260, "CPU: 2147483648"},
    {true, 60, true, 37, 18, "FPS: 60 / CPU: 37"},  // exactly the text and its NUL
    {true, 60, true, 37, 17, "FPS: 60 / CPU: 3"},
    {true, 60, true, 37, 8, "FPS: 60"},
    {false, 60, true, 37, 4, "CPU"},
    {true, 60, false, 37, 1, ""},
    {false, 60, false, 37, 1, ""},
};

TEST(OverlayText, FormsAndCapacity) {
    for (const OverlayCase& c : kOverlayCases) {
        SCOPED_TRACE(std::string("expected \"") + c.expected + "\" in " + std::to_string(c.capacity) + " bytes");
        char buffer[300];
        std::memset(buffer, '#', sizeof buffer);
        format_overlay_text(buffer, c.capacity, c.show_fps, c.fps, c.show_cpu, c.cpu);
        EXPECT_STREQ(buffer, c.expected);
        for (std::size_t i = c.capacity; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#') << "byte " << i;
    }
}

TEST(OverlayText, ZeroCapacityWritesNothing) {
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    format_overlay_text(buffer, 0, true, 60, true, 37);
    for (char c : buffer) EXPECT_EQ(c, '#');
}

TEST(OverlayText, EmptiedWhenBothFiguresAreOff) {
    char buffer[260] = "FPS: 60 / CPU: 37";
    format_overlay_text(buffer, sizeof buffer, false, 60, false, 37);
    EXPECT_STREQ(buffer, "");
}

}  // namespace

TEST(StepThreads, PreviewsUseOneAndFullScreenAllButOne) {
    struct Case {
        bool full_screen;
        unsigned hardware;
        int threads;
    };
    const Case cases[] = {
        {false, 16, 1}, {false, 1, 1}, {true, 0, 1}, {true, 1, 1}, {true, 2, 1},
        {true, 4, 3},   {true, 15, 14}, {true, 64, 63}, {true, 65, 64}, {true, 512, 64},
    };
    for (const Case& c : cases)
        EXPECT_EQ(step_threads_for_run(c.full_screen, c.hardware), c.threads)
            << (c.full_screen ? "full screen, " : "preview, ") << c.hardware << " hardware threads";
}

