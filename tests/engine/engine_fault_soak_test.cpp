// A fault soak of the engine over the fake platform: thousands of frames in
// which the display loses its surfaces, keeps reporting "still drawing",
// refuses device contexts and fails each step of its set-up, and the clock
// runs backwards or stands still, while this thread starts, stops, repaints
// and delivers input at random. It holds that stop returns after at most one
// more frame, that no lock is held across a sleep, that every copy's retries
// are bounded while frames go on, that sustained input still ends a
// full-screen run, and that nothing leaks. Run natively and under TSan.
//
// The random choices come from a seeded generator with a fixed seed, so
// every run makes the same choices (thread timing still varies from run to
// run). PELLIDRIFT_SOAK_SEED=<seed> takes another seed, and
// PELLIDRIFT_SOAK_SEED=random a fresh one, which a failure names.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/saver_engine.h"
#include "tests/engine/engine_probe.h"
#include "tests/engine/eventually.h"
#include "tests/engine/fake_platform.h"

namespace {

using Probe = SaverEngineProbe;
using pd_test::FakeClock;
using pd_test::FakeDisplay;
using pd_test::eventually;
using pd_test::FakePlatform;
using Kind = FakeDisplay::Kind;

// Deadlines only detect hangs: the machines are shared and TSan is slow.
constexpr auto kHangLimit = std::chrono::seconds(30);

// A copy may reissue its blit a few dozen times, never without bound.
constexpr int kMostBlitTriesPerCopy = 100;

// The fake clock's ticks per millisecond, and one 1/60 s reading.
constexpr int64_t kTicksPerMs = 1000;
constexpr int64_t kFrameTicks = 16667;

// A result that is neither "still drawing" nor a lost surface.
constexpr DirectDrawResult kOtherError = 0x88760005u;

const ScreenRect kScreen{0, 0, 640, 480};
constexpr WindowHandle kHost = 42;

// Ends the process with a message when a guarded call has not returned
// within kHangLimit: a hang would otherwise stall the whole test run. It
// polls, so that guarding a call costs no thread switch.
class Watchdog {
public:
    explicit Watchdog(std::string context) : context_(std::move(context)), thread_([this] { watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> held(m_);
            quit_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void set_context(std::string context) {
        std::lock_guard<std::mutex> held(m_);
        context_ = std::move(context);
    }

    template <class Call>
    void guard(const char* what, Call&& call) {
        {
            std::lock_guard<std::mutex> held(m_);
            what_ = what;
            deadline_ = std::chrono::steady_clock::now() + kHangLimit;
        }
        call();
        std::lock_guard<std::mutex> held(m_);
        what_ = nullptr;
    }

private:
    void watch() {
        std::unique_lock<std::mutex> held(m_);
        while (!wake_.wait_for(held, std::chrono::milliseconds(200), [this] { return quit_; })) {
            if (what_ == nullptr || std::chrono::steady_clock::now() < deadline_) continue;
            std::fprintf(stderr, "\nHANG: %s did not return within %lld s (%s)\n", what_,
                         static_cast<long long>(kHangLimit.count()), context_.c_str());
            std::fflush(stderr);
            std::abort();
        }
    }

    std::mutex m_;
    std::condition_variable wake_;
    std::string context_;
    const char* what_ = nullptr;
    std::chrono::steady_clock::time_point deadline_;
    bool quit_ = false;
    std::thread thread_;  // last: starts once everything above is initialised
};

constexpr uint32_t kDefaultSoakSeed = 20261222;

uint32_t soak_seed() {
    const char* text = std::getenv("PELLIDRIFT_SOAK_SEED");
    if (text == nullptr || *text == '\0') return kDefaultSoakSeed;
    if (std::string(text) == "random") return std::random_device{}();
    return static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
}

int pick(std::mt19937& rng, int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
bool chance(std::mt19937& rng, double p) { return std::bernoulli_distribution(p)(rng); }

// The finish notices are counted here (this thread only).
int runs_finished = 0;
void count_finished() { ++runs_finished; }

// The Setup dialog's way back from a full-screen Preview: the stop that ends
// it starts the engine again as the embedded preview, from its finish notice.
// Normally the callback takes itself off first; `keep_restarting` leaves it on.
SaverEngine* restarting_engine = nullptr;
bool keep_restarting = false;
void back_to_embedded_preview() {
    ++runs_finished;
    if (!keep_restarting) restarting_engine->set_finish_notice(nullptr);
    restarting_engine->start(kHost, ScreenRect{0, 0, 128, 84});
}

bool lock_is_free(SaverEngine& engine) {
    if (!Probe::lock(engine).try_lock()) return false;
    Probe::lock(engine).unlock();
    return true;
}

// At least `readings` more readings of the clock by the render thread: one
// per idle frame of a run without a display, one to three per drawn frame.
bool render_thread_goes_on(const FakePlatform& platform, int readings) {
    const int64_t from = platform.clock.render_reads();
    return eventually([&] { return platform.clock.render_reads() >= from + readings; });
}

// At least `frames` more frames composed into the back surface.
bool frames_composed(const FakePlatform& platform, int frames) {
    const int from = platform.display.fills();
    return eventually([&] { return platform.display.fills() >= from + frames; });
}

// An engine on the fake platform, whose display counts the frames composed
// after a stop request. It is destroyed under the watchdog, also when a test
// ends early on a fatal failure with the engine in any state.
class GuardedEngine {
public:
    GuardedEngine(Watchdog& watchdog, FakePlatform& platform)
        : watchdog_(watchdog), engine_(std::make_unique<SaverEngine>(platform.services)) {
        platform.display.stop_flag = &Probe::stop_requested(*engine_);
        engine_->set_setting("dot_num", "40");  // light frames: the faults are what is tested
    }
    ~GuardedEngine() { destroy(); }
    GuardedEngine(const GuardedEngine&) = delete;
    GuardedEngine& operator=(const GuardedEngine&) = delete;

    SaverEngine& operator*() { return *engine_; }
    void destroy() {
        watchdog_.guard("destroying the engine", [this] { engine_.reset(); });
    }

private:
    Watchdog& watchdog_;
    std::unique_ptr<SaverEngine> engine_;
};

// Stops the engine under the watchdog. Besides returning, stop lets the
// render thread finish at most the frame in progress and one more.
void stop_engine(Watchdog& watchdog, FakePlatform& platform, SaverEngine& engine) {
    const int fills = platform.display.fills_after_stop();
    watchdog.guard("stop", [&] { engine.stop(); });
    EXPECT_LE(platform.display.fills_after_stop() - fills, 2);
}

// The render thread lets go of the lock while it sleeps. A stopped clock
// makes every frame count as too fast, so the sleep grows a millisecond per
// frame; within a few frames the lock is free nearly all the time. (With no
// sleep it is free only for an instant between frames.)
void expect_lock_free_while_asleep(FakePlatform& platform, SaverEngine& engine) {
    FakeClock& clock = platform.clock;
    const int64_t direction = clock.real_time_direction();
    const int64_t step = clock.step.load();
    clock.set_step(0);
    EXPECT_TRUE(eventually([&] { return lock_is_free(engine); })) << "the engine's lock is never free";
    clock.set_step(step);
    if (direction != 0) clock.follow_real_time(direction);
}

// After a run has ended: no render thread, no window, and every DirectDraw
// object and device context it had is released; no copy ever tried without
// bound; nothing was used after its release.
void expect_run_released(const FakePlatform& platform, const SaverEngine& engine) {
    EXPECT_FALSE(Probe::render_thread_joinable(engine));
    EXPECT_FALSE(Probe::running(engine));
    EXPECT_EQ(engine.window(), 0u);
    const FakeDisplay& display = platform.display;
    EXPECT_EQ(display.live(Kind::direct_draw), 0);
    EXPECT_EQ(display.live(Kind::primary), 0);
    EXPECT_EQ(display.live(Kind::offscreen), 0);
    EXPECT_EQ(display.live(Kind::clipper), 0);
    EXPECT_EQ(display.created(), display.released());
    EXPECT_EQ(display.dcs_obtained(), display.dcs_released());
    EXPECT_EQ(display.misuses(), 0);
    EXPECT_LE(display.most_tries_per_frame(), kMostBlitTriesPerCopy);
}

// After the engine is destroyed: every pen made has been deleted, once.
void expect_pens_deleted(const FakePlatform& platform) {
    EXPECT_EQ(platform.pens.created(), platform.pens.deleted());
    EXPECT_EQ(platform.pens.live(), 0);
    EXPECT_EQ(platform.pens.misuses(), 0);
}

// One repaint: it copies only while the run is live, and a copy tries a
// bounded number of times whatever the display reports.
void paint(Watchdog& watchdog, FakePlatform& platform, SaverEngine& engine) {
    const int tries = platform.display.paint_tries();
    watchdog.guard("repaint", [&] { engine.repaint(); });
    EXPECT_LE(platform.display.paint_tries() - tries, kMostBlitTriesPerCopy);
}

// Resets the process-wide input state and delivers events, `apart` from one
// another, until the run ends; the number of events it took, or limit + 1 if
// it did not end.
int events_until_run_ends(Watchdog& watchdog, SaverEngine& engine, int limit, std::chrono::milliseconds apart) {
    SaverEngineProbe::shared(engine).input = InputState{};
    const int finished = runs_finished;
    for (int events = 1; events <= limit; ++events) {
        watchdog.guard("on_input", [&] { engine.on_input(); });
        if (runs_finished != finished) return events;
        std::this_thread::sleep_for(apart);
    }
    return limit + 1;
}

// Runs the clock forward, a tenth of a second per reading, until the run is
// past its first second, in which input is not counted.
void bring_past_first_second(FakePlatform& platform, SaverEngine& engine) {
    if (Probe::elapsed_ms(engine).load() > 1100.0) return;
    platform.clock.set_step(100 * kTicksPerMs);
    ASSERT_TRUE(eventually([&] { return Probe::elapsed_ms(engine).load() > 1100.0; }))
        << "elapsed_ms stayed at " << Probe::elapsed_ms(engine).load();
}

// Sustained input ends the full-screen run. On a frozen clock every gap
// between events is 0, so the 22nd event ends it exactly. On a clock that
// follows the real time, forward or backward, the events come a few
// milliseconds apart with frames in between, as real input does; a gap grows
// past a second only when a thread is held up that long, which restarts the
// count, so an end within a bounded number of events is required, and never
// before the 22nd.
enum class BurstClock { frozen, forward, backward };
constexpr int kRunningClockEventLimit = 300;

void expect_input_ends_run(Watchdog& watchdog, FakePlatform& platform, SaverEngine& engine, BurstClock clock) {
    ASSERT_NO_FATAL_FAILURE(bring_past_first_second(platform, engine));
    if (clock == BurstClock::frozen) {
        platform.clock.set_step(0);
        // A frame begun before the freeze still adds the time before it when
        // it ends, which an event may see only after it (a gap that restarts
        // the count when that frame was long). Once the render thread has read
        // the frozen clock twice, every later gap between events is 0.
        const int64_t reads = platform.clock.render_reads();
        ASSERT_TRUE(eventually([&] { return platform.clock.render_reads() >= reads + 2; }))
            << "the render thread stopped reading the clock";
        const int events = events_until_run_ends(watchdog, engine, 100, std::chrono::milliseconds(0));
        ASSERT_LE(events, 100) << "sustained input did not end the run";
        EXPECT_EQ(events, 22);
        return;
    }
    platform.clock.follow_real_time(clock == BurstClock::forward ? 1 : -1);
    const int events = events_until_run_ends(watchdog, engine, kRunningClockEventLimit, std::chrono::milliseconds(2));
    ASSERT_LE(events, kRunningClockEventLimit) << "sustained input did not end the run";
    EXPECT_GE(events, 22);
}

// ---------------------------------------------------------------------------
// The soak.

struct SetUpFault {
    const char* name;
    void (*set)(FakePlatform&, bool on);
    bool displays;  // the display is set up (otherwise the run keeps only its clock, in slow idle frames)
    bool composes;  // and has a back surface to compose frames into
};

const SetUpFault kSetUpFaults[] = {
    {"none", [](FakePlatform&, bool) {}, true, true},
    {"no render window", [](FakePlatform& p, bool on) { p.windows.fail_window = on; }, false, false},
    {"DirectDrawCreate", [](FakePlatform& p, bool on) { p.display.fail_direct_draw = on; }, false, false},
    {"primary surface", [](FakePlatform& p, bool on) { p.display.fail_primary = on; }, false, false},
    {"clipper", [](FakePlatform& p, bool on) { p.display.fail_clipper = on; }, false, false},
    {"SetClipper", [](FakePlatform& p, bool on) { p.display.fail_set_clipper = on; }, false, false},
    {"video-memory back surface", [](FakePlatform& p, bool on) { p.display.fail_video_memory = on; }, true, true},
    {"both back surfaces",
     [](FakePlatform& p, bool on) {
         p.display.fail_video_memory = on;
         p.display.fail_system_memory = on;
     },
     true, false},
    {"pens", [](FakePlatform& p, bool on) { p.pens.fail = on; }, true, true},
};
constexpr int kSetUpFaultCount = static_cast<int>(std::size(kSetUpFaults));

void clear_display_faults(FakePlatform& platform) {
    FakeDisplay& d = platform.display;
    d.blit_copy_result = kDirectDrawOk;
    d.back_lost = kDirectDrawOk;
    d.get_dc_result = kDirectDrawOk;
    d.still_drawing_next = 0;
    d.restore_fails = false;
    d.lose_back_after_compose = false;
    platform.windows.fail_client_rect = false;
}

DirectDrawResult toggled(DirectDrawResult now, DirectDrawResult fault) { return now == kDirectDrawOk ? fault : kDirectDrawOk; }

void flip_display_fault(FakePlatform& platform, std::mt19937& rng) {
    FakeDisplay& d = platform.display;
    switch (pick(rng, 0, 13)) {
        case 0:
        case 1: clear_display_faults(platform); break;
        case 2: d.still_drawing_next = pick(rng, 1, 400); break;  // many in a row, then the copy goes through
        case 3: d.blit_copy_result = toggled(d.blit_copy_result, kStillDrawing); break;  // without end
        case 4: d.blit_copy_result = toggled(d.blit_copy_result, kSurfaceLost); break;
        case 5: d.blit_copy_result = toggled(d.blit_copy_result, kOtherError); break;
        case 6: d.lose(Kind::primary); break;
        case 7: d.lose(Kind::offscreen); break;
        case 8: d.restore_fails = !d.restore_fails; break;
        case 9: d.back_lost = toggled(d.back_lost, kSurfaceLost); break;
        case 10: d.get_dc_result = toggled(d.get_dc_result, kSurfaceLost); break;
        case 11: d.get_dc_result = toggled(d.get_dc_result, kOtherError); break;
        case 12: d.lose_back_after_compose = !d.lose_back_after_compose; break;
        default: platform.windows.fail_client_rect = !platform.windows.fail_client_rect; break;
    }
}

void turn_clock(FakePlatform& platform, std::mt19937& rng) {
    FakeClock& clock = platform.clock;
    switch (pick(rng, 0, 8)) {
        case 0:
        case 1: clock.set_step(kFrameTicks); break;
        case 2: clock.set_step(-kFrameTicks); break;  // runs backwards
        case 3: clock.set_step(0); break;             // stands still
        case 4: clock.set_step(1000 * kTicksPerMs); break;  // a second per reading
        case 5: clock.follow_real_time(1); break;
        case 6: clock.follow_real_time(-1); break;
        case 7: clock.jump(-pick(rng, 1, 3600) * 1000 * kTicksPerMs); break;
        default: clock.jump(pick(rng, 1, 3600) * 1000 * kTicksPerMs); break;
    }
}

struct SoakTally {
    int64_t render_readings = 0;
    int composed_frames = 0;
    int input_checks = 0;
};

// One run: start with a set-up fault, random actions while it is live, then
// an end by stop or by input, and the checks of a released run.
void soak_one_run(Watchdog& watchdog, FakePlatform& platform, SaverEngine& engine, std::mt19937& rng, int index,
                  SoakTally& tally) {
    // Every set-up fault on every other run whatever the seed; mostly none on the others.
    const int fault_index = index % 2 == 0 ? (index / 2) % kSetUpFaultCount
                                           : (chance(rng, 0.7) ? 0 : pick(rng, 1, kSetUpFaultCount - 1));
    const SetUpFault& fault = kSetUpFaults[fault_index];
    const WindowHandle parent = chance(rng, 0.5) ? 0 : kHost;
    const ScreenRect placement{0, 0, pick(rng, 1, 800), pick(rng, 1, 600)};
    const bool showfps = chance(rng, 0.5), showcpu = chance(rng, 0.5);
    const int targetfps = chance(rng, 0.5) ? 60 : 1000;

    const std::string what = "run " + std::to_string(index) + ", set-up fault " + fault.name + ", " +
                             (parent == 0 ? "full screen" : "child") + ", showfps " + std::to_string(showfps) +
                             ", showcpu " + std::to_string(showcpu) + ", targetfps " + std::to_string(targetfps);
    SCOPED_TRACE(what);

    engine.set_setting("showfps", showfps ? "1" : "0");
    engine.set_setting("showcpu", showcpu ? "1" : "0");
    engine.set_setting("targetfps", std::to_string(targetfps).c_str());
    Probe::sleep_ms(engine) = pick(rng, 0, 2);  // a clock that stood still in the last run made it grow
    platform.clock.set_step(kFrameTicks);  // the faults of the last run's clock come again at random
    fault.set(platform, true);

    const int finished = runs_finished;
    const int64_t readings = platform.clock.render_reads();
    const int fills = platform.display.fills();
    watchdog.guard("start", [&] { engine.start(parent, placement); });
    const int windows = platform.windows.windows_made();
    if (fault.composes) {
        ASSERT_TRUE(frames_composed(platform, 20)) << "no frames came";
    }

    const int most_readings = fault.displays ? 8 : 2;  // idle frames of a run without a display are slow
    const int actions = pick(rng, 8, 30);
    bool input_checked = false;
    for (int action = 0; action < actions && runs_finished == finished; ++action) {
        switch (pick(rng, 0, 9)) {
            case 0:
            case 1:
                ASSERT_TRUE(render_thread_goes_on(platform, pick(rng, 1, most_readings)))
                    << "the render thread stopped making frames";
                break;
            case 2: paint(watchdog, platform, engine); break;
            case 3: {
                const int events = pick(rng, 1, 30);
                for (int i = 0; i < events && runs_finished == finished; ++i)
                    watchdog.guard("on_input", [&] { engine.on_input(); });
                if (parent != 0) {
                    EXPECT_EQ(runs_finished, finished) << "input ended a child run";
                }
                break;
            }
            case 4: expect_lock_free_while_asleep(platform, engine); break;
            case 5: turn_clock(platform, rng); break;
            case 6:
            case 7: flip_display_fault(platform, rng); break;
            case 8:
                // start on a live run only restarts its clock.
                watchdog.guard("start on a live run", [&] { engine.start(parent, placement); });
                EXPECT_EQ(platform.windows.windows_made(), windows);
                EXPECT_TRUE(Probe::render_thread_joinable(engine));
                break;
            default:
                if (parent != 0 || input_checked) break;
                input_checked = true;
                ++tally.input_checks;
                const BurstClock clock = chance(rng, 0.5)   ? BurstClock::frozen
                                         : chance(rng, 0.5) ? BurstClock::forward
                                                            : BurstClock::backward;
                ASSERT_NO_FATAL_FAILURE(expect_input_ends_run(watchdog, platform, engine, clock));
                break;
        }
    }

    if (runs_finished == finished) {
        // Frames go on whatever faults the run has gathered.
        if (fault.composes) {
            ASSERT_TRUE(frames_composed(platform, 10)) << "frames stopped coming";
        }
        stop_engine(watchdog, platform, engine);
    }
    EXPECT_EQ(runs_finished, finished + 1);
    expect_run_released(platform, engine);
    if (chance(rng, 0.2)) {
        // A stop on a stopped engine waits for nothing and only gives the finish notice.
        watchdog.guard("stop on a stopped engine", [&] { engine.stop(); });
        EXPECT_EQ(runs_finished, finished + 2);
    }
    fault.set(platform, false);
    tally.render_readings += platform.clock.render_reads() - readings;
    tally.composed_frames += platform.display.fills() - fills;
}

TEST(EngineFaultSoak, RandomFaultsOverManyRunsKeepEveryInvariant) {
    const uint32_t seed = soak_seed();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (PELLIDRIFT_SOAK_SEED repeats it)");
    Watchdog watchdog("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    SoakTally tally;

    constexpr int kEngines = 6;
    constexpr int kRunsPerEngine = 20;
    for (int e = 0; e < kEngines; ++e) {
        FakePlatform platform;
        GuardedEngine engine(watchdog, platform);
        (*engine).set_finish_notice(count_finished);
        for (int r = 0; r < kRunsPerEngine; ++r) {
            const int index = e * kRunsPerEngine + r;
            watchdog.set_context("seed " + std::to_string(seed) + ", run " + std::to_string(index));
            soak_one_run(watchdog, platform, *engine, rng, index, tally);
            if (HasFatalFailure()) return;
        }
        // The engine is destroyed idle, during a run, or during a full-screen
        // run whose finish notice starts it again.
        const int ending = pick(rng, 0, 2);
        if (ending > 0) {
            watchdog.guard("start", [&] { (*engine).start(0, kScreen); });
            ASSERT_TRUE(render_thread_goes_on(platform, 3));
        }
        if (ending == 2) {
            restarting_engine = &*engine;
            keep_restarting = chance(rng, 0.5);
            (*engine).set_finish_notice(back_to_embedded_preview);
        }
        engine.destroy();
        EXPECT_EQ(platform.display.live_objects(), 0);
        EXPECT_EQ(platform.display.dcs_out(), 0);
        expect_pens_deleted(platform);
        EXPECT_EQ(platform.display.misuses(), 0);
    }
    // The soak really ran: thousands of frames, and the input rule was tried.
    EXPECT_GT(tally.composed_frames, 1000);
    EXPECT_GT(tally.input_checks, 0);
    RecordProperty("render_readings", std::to_string(tally.render_readings));
    RecordProperty("composed_frames", std::to_string(tally.composed_frames));
}

// ---------------------------------------------------------------------------
// Focused cases.

// While the render thread sleeps between frames, however long the sleep,
// this thread can take the engine's lock, repaint and deliver input; a stop
// cuts the sleep short and lets exactly one more frame be composed.
TEST(EngineFaultSoak, NoLockIsHeldWhileTheRenderThreadSleeps) {
    struct Case {
        const char* name;
        WindowHandle parent;
        const char* showcpu;  // on: the sleep is measured between two clock readings
    };
    const Case cases[] = {
        {"full screen", 0, "0"},
        {"full screen, load shown", 0, "1"},
        {"child", kHost, "0"},
        {"child, load shown", kHost, "1"},
    };
    Watchdog watchdog("sleeping render thread");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        {
            GuardedEngine owner(watchdog, platform);
            SaverEngine& engine = *owner;
            engine.set_setting("targetfps", "0");  // every frame counts as too fast: the sleep only grows
            engine.set_setting("showcpu", c.showcpu);
            Probe::sleep_ms(engine) = 3600 * 1000;
            watchdog.guard("start", [&] { engine.start(c.parent, kScreen); });
            ASSERT_TRUE(eventually([&] { return platform.display.shown() >= 1; }));
            ASSERT_TRUE(eventually([&] { return lock_is_free(engine); }));
            EXPECT_TRUE(eventually([&] {
                bool copied = false;
                watchdog.guard("repaint", [&] { copied = engine.repaint(); });
                return copied;
            }));
            SaverEngineProbe::shared(engine).input = InputState{};
            for (int i = 0; i < 30; ++i) watchdog.guard("on_input", [&] { engine.on_input(); });
            // Still the first frame's sleep: nothing has woken the thread.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_EQ(platform.display.fills(), 1);
            watchdog.guard("stop", [&] { engine.stop(); });
            EXPECT_EQ(platform.display.fills(), 2);
            expect_run_released(platform, engine);
        }
        expect_pens_deleted(platform);
    }
}

// A display that keeps reporting "still drawing" or lost surfaces, or whose
// restores fail: each copy, the render thread's and the repaint's, gives up
// after a bounded number of tries, and frames go on. Where a copy can get
// through, frames reach the screen again.
TEST(EngineFaultSoak, EndlessBlitFaultsKeepEveryCopyBoundedAndFramesGoingOn) {
    struct Case {
        const char* name;
        void (*inject)(FakePlatform&);
        bool shown;  // frames still reach the screen
    };
    const Case cases[] = {
        {"still drawing without end", [](FakePlatform& p) { p.display.blit_copy_result = kStillDrawing; }, false},
        {"still drawing thousands of times in a row", [](FakePlatform& p) { p.display.still_drawing_next = 5000; },
         true},
        {"primary lost, restore failing",
         [](FakePlatform& p) {
             p.display.restore_fails = true;
             p.display.lose(Kind::primary);
         },
         false},
        {"back surface lost, restore failing",
         [](FakePlatform& p) {
             p.display.restore_fails = true;
             p.display.lose(Kind::offscreen);
         },
         false},
        {"every copy reports a lost surface",
         [](FakePlatform& p) {
             p.display.blit_copy_result = kSurfaceLost;
             p.display.back_lost = kSurfaceLost;
         },
         false},
        {"back surface lost between composition and copy",
         [](FakePlatform& p) { p.display.lose_back_after_compose = true; }, true},
        {"both surfaces lost, restore working",
         [](FakePlatform& p) {
             p.display.lose(Kind::primary);
             p.display.lose(Kind::offscreen);
         },
         true},
    };
    Watchdog watchdog("endless blit faults");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        GuardedEngine owner(watchdog, platform);
        SaverEngine& engine = *owner;
        watchdog.guard("start", [&] { engine.start(0, kScreen); });
        ASSERT_TRUE(eventually([&] { return platform.display.fills() > 0; }));
        c.inject(platform);
        const int fills = platform.display.fills();
        const int shown = platform.display.shown();
        ASSERT_TRUE(eventually([&] { return platform.display.fills() > fills + 50; }))
            << "frames stopped coming";
        for (int i = 0; i < 10; ++i) paint(watchdog, platform, engine);
        if (c.shown) {
            EXPECT_TRUE(eventually([&] { return platform.display.shown() > shown + 20; }));
        }
        stop_engine(watchdog, platform, engine);
        expect_run_released(platform, engine);
        EXPECT_EQ(platform.display.dcs_out(), 0);
    }
}

// Sustained input ends a full-screen run after the clock stood still, ran
// backwards or jumped, under standing display faults; input during a first
// second that the clock never got through is not counted.
TEST(EngineFaultSoak, InputEndsAFullScreenRunAfterClockFaults) {
    struct Phase {
        int64_t step;  // ticks per reading
        int readings;  // held for so many readings of the render thread
    };
    struct Case {
        const char* name;
        void (*fault)(FakePlatform&);
        std::vector<Phase> clock;
        int64_t jump;        // once, after the phases
        bool input_in_grace;  // the phases leave the run in its first second: input there must not count
        BurstClock burst;     // the clock during the burst
    };
    const auto healthy = [](FakePlatform&) {};
    const auto endless_still_drawing = [](FakePlatform& p) { p.display.blit_copy_result = kStillDrawing; };
    const auto surfaces_lost_for_good = [](FakePlatform& p) {
        p.display.restore_fails = true;
        p.display.lose(Kind::primary);
        p.display.lose(Kind::offscreen);
    };
    const auto no_direct_draw = [](FakePlatform& p) { p.display.fail_direct_draw = true; };
    const auto get_dc_failing = [](FakePlatform& p) { p.display.get_dc_result = kOtherError; };
    const auto get_dc_lost_for_good = [](FakePlatform& p) {
        p.display.get_dc_result = kSurfaceLost;
        p.display.restore_fails = true;
    };
    const auto no_back_surface = [](FakePlatform& p) {
        p.display.fail_video_memory = true;
        p.display.fail_system_memory = true;
    };
    constexpr int64_t kHour = 3600 * 1000 * kTicksPerMs;
    constexpr int64_t kTenth = 100 * kTicksPerMs;
    constexpr int64_t kSecond = 1000 * kTicksPerMs;
    using B = BurstClock;
    const Case cases[] = {
        {"stood still from the start", healthy, {{0, 20}}, 0, true, B::frozen},
        {"stood still from the start, runs backwards during input", healthy, {{0, 20}}, 0, true, B::backward},
        {"ran backwards through the first second, still drawing without end", endless_still_drawing,
         {{-kFrameTicks, 90}}, 0, false, B::frozen},
        {"stood still after the first second, surfaces lost for good", surfaces_lost_for_good,
         {{kTenth, 15}, {0, 20}}, 0, false, B::forward},
        {"no DirectDraw, ran backwards, then stood still", no_direct_draw, {{-kTenth, 15}, {0, 5}}, 0, false,
         B::backward},
        {"GetDC failing, jumped back an hour", get_dc_failing, {{kFrameTicks, 10}}, -kHour, false, B::frozen},
        {"GetDC lost for good, stood still from the start", get_dc_lost_for_good, {{0, 20}}, 0, true,
         B::backward},
        {"no back surface, a second per reading, then stood still", no_back_surface, {{kSecond, 5}, {0, 10}}, 0,
         false, B::forward},
    };
    Watchdog watchdog("input after clock faults");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        {
            c.fault(platform);
            GuardedEngine owner(watchdog, platform);
            SaverEngine& engine = *owner;
            engine.set_finish_notice(count_finished);
            const int finished = runs_finished;
            platform.clock.set_step(c.clock.front().step);
            watchdog.guard("start", [&] { engine.start(0, kScreen); });
            for (const Phase& phase : c.clock) {
                platform.clock.set_step(phase.step);
                ASSERT_TRUE(render_thread_goes_on(platform, phase.readings));
            }
            platform.clock.jump(c.jump);
            if (c.input_in_grace) {
                ASSERT_LE(Probe::elapsed_ms(engine).load(), 1000.0);
                SaverEngineProbe::shared(engine).input = InputState{};
                for (int i = 0; i < 50; ++i) watchdog.guard("on_input", [&] { engine.on_input(); });
                EXPECT_EQ(runs_finished, finished) << "input counted in the run's first second";
            }
            platform.clock.set_step(kFrameTicks);  // runs on
            ASSERT_TRUE(render_thread_goes_on(platform, 5));
            ASSERT_NO_FATAL_FAILURE(expect_input_ends_run(watchdog, platform, engine, c.burst));
            EXPECT_EQ(runs_finished, finished + 1);
            expect_run_released(platform, engine);
        }
        expect_pens_deleted(platform);
    }
}

// Destroying an engine ends every run it has, also one that its finish notice
// starts while the destructor stops the engine: nothing keeps running on the
// destroyed engine, and nothing is left behind.
TEST(EngineFaultSoak, DestroyingAnEngineEndsEveryRunEvenOneStartedByOnFinished) {
    struct Case {
        const char* name;
        bool restarter_installed;  // the finish notice goes back to the embedded preview
        bool keep;                 // and leaves itself on
        bool input_ends_first;     // sustained input ends the full-screen run before the destruction
        int finished_calls;        // finish notices in all
    };
    const Case cases[] = {
        {"destroyed during a full-screen run", false, false, false, 1},
        {"destroyed during a full-screen Preview", true, false, false, 1},
        {"destroyed during a full-screen Preview whose callback stays on", true, true, false, 1},
        {"destroyed in the embedded preview after input ended the Preview", true, false, true, 1},
        {"destroyed after input ended a Preview whose callback stays on", true, true, true, 2},
    };
    Watchdog watchdog("destroying engines");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        const int finished = runs_finished;
        {
            GuardedEngine owner(watchdog, platform);
            SaverEngine& engine = *owner;
            restarting_engine = &engine;
            keep_restarting = c.keep;
            engine.set_finish_notice(c.restarter_installed ? back_to_embedded_preview : count_finished);
            watchdog.guard("start", [&] { engine.start(0, kScreen); });
            ASSERT_TRUE(render_thread_goes_on(platform, 3));
            if (c.input_ends_first) {
                ASSERT_NO_FATAL_FAILURE(expect_input_ends_run(watchdog, platform, engine, BurstClock::frozen));
                EXPECT_EQ(Probe::parent_window(engine), kHost);
                platform.clock.set_step(kFrameTicks);
                ASSERT_TRUE(render_thread_goes_on(platform, 3));
            }
            owner.destroy();
        }
        EXPECT_EQ(runs_finished, finished + c.finished_calls);
        EXPECT_EQ(platform.windows.destroyed().size(), static_cast<std::size_t>(platform.windows.windows_made()));
        EXPECT_EQ(platform.display.live_objects(), 0);
        EXPECT_EQ(platform.display.dcs_out(), 0);
        EXPECT_EQ(platform.display.misuses(), 0);
        expect_pens_deleted(platform);
    }
}

}  // namespace
