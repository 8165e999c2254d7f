// The engine's lifecycle, render thread and frame composition over fake
// platform services. Run natively, and under ThreadSanitizer.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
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
using pd_test::eventually;
using pd_test::FakePlatform;

bool engine_running(SaverEngine& engine) {
    std::lock_guard<std::mutex> held(Probe::lock(engine));
    return Probe::running(engine);
}

double engine_elapsed(SaverEngine& engine) {
    std::lock_guard<std::mutex> held(Probe::lock(engine));
    return Probe::elapsed_ms(engine);
}

const ScreenRect kScreen{0, 0, 640, 480};

int finished_calls = 0;
void count_finished() { ++finished_calls; }

void record_visit(const char* name, const char* text, void* context) {
    static_cast<std::vector<std::pair<std::string, std::string>>*>(context)->emplace_back(name, text);
}

TEST(SaverEngine, NewEngineEnumeratesItsThreeSettingsFirst) {
    FakePlatform platform;
    SaverEngine engine(platform.services);
    std::vector<std::pair<std::string, std::string>> pairs;
    engine.visit_settings(record_visit, &pairs);
    ASSERT_EQ(pairs.size(), 13u);
    EXPECT_EQ(pairs[0], (std::pair<std::string, std::string>{"targetfps", "60"}));
    EXPECT_EQ(pairs[1], (std::pair<std::string, std::string>{"showfps", "0"}));
    EXPECT_EQ(pairs[2], (std::pair<std::string, std::string>{"showcpu", "0"}));
    EXPECT_EQ(pairs[3].first, "dot_num");
    EXPECT_EQ(Probe::sleep_ms(engine), 1);
    EXPECT_EQ(Probe::overlay_text(engine)[0], '\0');
}

TEST(SaverEngine, SettingsAsValuesAreTheSettingsItsTextsSet) {
    // A value set once, and the same setting's text, leave two engines alike.
    const SettingValue values[] = {{.id = SettingId::targetfps, .integer = -30},
                                   {.id = SettingId::showcpu, .integer = 1},
                                   {.id = SettingId::dot_num, .integer = 400},
                                   {.id = SettingId::color2, .colour = 0xFF00FFu},
                                   {.id = SettingId::radius1, .real = 72.5},
                                   {.id = SettingId::maxstartspd, .real = -0.25}};
    FakePlatform platform;
    SaverEngine by_value(platform.services);
    SaverEngine by_text(platform.services);
    for (const SettingValue& value : values) {
        by_value.set_value(value);
        by_text.set_setting(setting_row(value.id).name, setting_value_text(value).text);
    }
    std::vector<std::pair<std::string, std::string>> value_texts, text_texts;
    by_value.visit_settings(record_visit, &value_texts);
    by_text.visit_settings(record_visit, &text_texts);
    EXPECT_EQ(value_texts, text_texts);
    for (const SettingValue& value : values)
        EXPECT_TRUE(setting_value(by_value.settings(), value.id) == value) << setting_row(value.id).name;

    // All thirteen at once, and back as they were given.
    SettingValues given = default_settings(ScreenRect{0, 0, 333, 222});
    given.engine.showfps = 5;
    given.field.sott = 1.0 / 3.0;
    by_value.take_settings(given);
    for (const SettingRow& row : kSettingTable)
        EXPECT_TRUE(setting_value(by_value.settings(), row.id) == setting_value(given, row.id)) << row.name;
}

TEST(SaverEngine, StopOnANeverStartedEngineCallsOnFinishedAndDestructionAgain) {
    FakePlatform platform;
    finished_calls = 0;
    {
        SaverEngine engine(platform.services);
        engine.set_finish_notice(count_finished);
        engine.stop();
        EXPECT_EQ(finished_calls, 1);
        EXPECT_TRUE(Probe::self_closing(engine));
        EXPECT_TRUE(platform.windows.destroyed().empty());
    }
    EXPECT_EQ(finished_calls, 2);
}

TEST(SaverEngine, StartStopStartRunsAgainFromZero) {
    FakePlatform platform;
    SaverEngine engine(platform.services);
    engine.start(0, kScreen);
    ASSERT_TRUE(eventually([&] { return platform.display.copies() > 3; }));
    engine.stop();
    EXPECT_FALSE(Probe::running(engine));
    EXPECT_FALSE(Probe::stop_requested(engine));
    EXPECT_EQ(engine.window(), 0u);
    EXPECT_EQ(platform.display.live_objects(), 0);
    EXPECT_EQ(platform.windows.destroyed().size(), 1u);

    platform.clock.step = 0;  // the clock stands still: the new run's time stays where it starts
    engine.start(0, kScreen);
    EXPECT_FALSE(Probe::stop_requested(engine));
    ASSERT_TRUE(eventually([&] { return engine_running(engine); }));
    ASSERT_TRUE(eventually([&] { return platform.display.copies() > 10; }));
    EXPECT_EQ(engine_elapsed(engine), 0.0);
    engine.stop();
    EXPECT_EQ(platform.display.live_objects(), 0);
    EXPECT_EQ(platform.display.dcs_out(), 0);
}

TEST(SaverEngine, StopRightAfterStartEndsCleanly) {
    for (int i = 0; i < 50; ++i) {
        FakePlatform platform;
        SaverEngine engine(platform.services);
        engine.start(0, kScreen);
        engine.stop();
        EXPECT_FALSE(Probe::running(engine));
        EXPECT_EQ(platform.display.live_objects(), 0);
    }
}

using Fault = std::pair<const char*, std::function<void(FakePlatform&)>>;

// Runs a full-screen engine with each fault injected in turn: `during` looks
// at the live run, then the engine is stopped and must have released every
// display object it made.
void run_with_each_fault(const std::vector<Fault>& faults,
                         const std::function<void(FakePlatform&, SaverEngine&)>& during) {
    for (const auto& [name, inject] : faults) {
        SCOPED_TRACE(name);
        FakePlatform platform;
        inject(platform);
        SaverEngine engine(platform.services);
        engine.start(0, kScreen);
        during(platform, engine);
        engine.stop();
        EXPECT_EQ(platform.display.live_objects(), 0);
        EXPECT_EQ(platform.display.dcs_out(), 0);
    }
}

// Every step of the display set-up failing: nothing is drawn, every object
// made is released, yet the clock keeps going so input can end the run.
TEST(SaverEngine, FailedSetUpAtEveryStepStaysEndable) {
    const std::vector<Fault> faults = {
        {"no render window", [](FakePlatform& p) { p.windows.fail_window = true; }},
        {"DirectDrawCreate", [](FakePlatform& p) { p.display.fail_direct_draw = true; }},
        {"primary surface", [](FakePlatform& p) { p.display.fail_primary = true; }},
        {"clipper", [](FakePlatform& p) { p.display.fail_clipper = true; }},
        {"SetClipper", [](FakePlatform& p) { p.display.fail_set_clipper = true; }},
    };
    run_with_each_fault(faults, [](FakePlatform& platform, SaverEngine& engine) {
        ASSERT_TRUE(eventually([&] { return engine_elapsed(engine) > 0.0; }));
        EXPECT_FALSE(engine_running(engine));
        EXPECT_FALSE(engine.repaint());
        EXPECT_EQ(platform.display.copies(), 0);
    });
}

TEST(SaverEngine, BackSurfaceFallsBackToSystemMemoryWithTheSizeRoundedUp) {
    FakePlatform platform;
    platform.display.fail_video_memory = true;
    SaverEngine engine(platform.services);
    engine.start(0, ScreenRect{0, 0, 150, 110});
    ASSERT_TRUE(eventually([&] { return engine_running(engine); }));
    engine.stop();
    EXPECT_EQ(platform.display.offscreen_caps(), (std::vector<uint32_t>{0x4040, 0x840}));
    EXPECT_EQ(platform.display.offscreen_width(), 152u);
    EXPECT_EQ(platform.display.offscreen_height(), 112u);
}

TEST(SaverEngine, NoBackSurfaceKeepsTheRunGoingWithoutDrawing) {
    FakePlatform platform;
    platform.display.fail_video_memory = true;
    platform.display.fail_system_memory = true;
    SaverEngine engine(platform.services);
    engine.start(0, kScreen);
    ASSERT_TRUE(eventually([&] { return engine_elapsed(engine) > 200.0; }));
    EXPECT_TRUE(eventually([&] { return engine.repaint(); }));
    engine.stop();
    EXPECT_EQ(platform.display.copies(), 0);
    EXPECT_EQ(platform.display.fills(), 0);
    EXPECT_EQ(platform.display.live_objects(), 0);
}

// A blit that never stops reporting "still drawing" or a lost surface, or a
// surface that keeps refusing a device context, never holds the lock for good.
TEST(SaverEngine, EndlessBlitAndDeviceContextFaultsStayBounded) {
    const std::vector<Fault> faults = {
        {"still drawing", [](FakePlatform& p) { p.display.blit_copy_result = kStillDrawing; }},
        {"surface lost", [](FakePlatform& p) {
             p.display.blit_copy_result = kSurfaceLost;
             p.display.back_lost = kSurfaceLost;
         }},
        {"GetDC fails", [](FakePlatform& p) { p.display.get_dc_result = 0x88760002u; }},
        {"GetDC lost", [](FakePlatform& p) { p.display.get_dc_result = kSurfaceLost; }},
    };
    run_with_each_fault(faults, [](FakePlatform&, SaverEngine& engine) {
        ASSERT_TRUE(eventually([&] { return engine_elapsed(engine) > 100.0; }));
        // The render thread still lets go of the lock between frames.
        EXPECT_TRUE(eventually([&] { return engine.repaint(); }));
    });
}

TEST(SaverEngine, ALongSleepDoesNotDelayStop) {
    FakePlatform platform;
    SaverEngine engine(platform.services);
    engine.set_setting("targetfps", "0");  // every frame too fast: the sleep only grows
    Probe::sleep_ms(engine) = 3600 * 1000;
    engine.start(0, kScreen);
    ASSERT_TRUE(eventually([&] { return platform.display.copies() > 0; }));
    engine.stop();  // would wait an hour if the sleep could not be cut short
    EXPECT_GT(Probe::sleep_ms(engine), 3600 * 1000);
}

TEST(SaverEngine, FullScreenOverlayShowsFrameRateAndLoad) {
    FakePlatform platform;
    SaverEngine engine(platform.services);
    engine.set_setting("showfps", "1");
    engine.set_setting("showcpu", "1");
    engine.start(0, kScreen);
    ASSERT_TRUE(eventually([&] { return platform.windows.texts().size() > 3; }));
    engine.stop();
    const std::string text = platform.windows.texts().back();
    EXPECT_EQ(text.rfind("FPS: ", 0), 0u) << text;
    EXPECT_NE(text.find(" / CPU: "), std::string::npos) << text;
    EXPECT_EQ(platform.windows.text_x(), 5);
    EXPECT_EQ(platform.windows.text_y(), 480 - 25);
    EXPECT_EQ(platform.windows.text_colour(), 0x0080FF80u);
}

TEST(SaverEngine, ChildRunNeverDrawsTheOverlay) {
    FakePlatform platform;
    SaverEngine engine(platform.services);
    engine.set_setting("showfps", "1");
    engine.start(42, kScreen);
    ASSERT_TRUE(eventually([&] { return platform.display.copies() > 5; }));
    engine.stop();
    EXPECT_TRUE(platform.windows.texts().empty());
    EXPECT_EQ(std::string(Probe::overlay_text(engine)).rfind("FPS: ", 0), 0u);
}

TEST(SaverEngine, FramesDrawEverySpot) {
    FakePlatform platform;
    SaverEngine engine(platform.services);
    engine.apply_area_defaults(kScreen);
    engine.start(0, kScreen);
    ASSERT_TRUE(eventually([&] { return platform.windows.canvas.dots.load() >= 50 * 3; }));
    engine.stop();
    EXPECT_EQ(platform.windows.canvas.dots.load() % 50, 0);
}

TEST(SaverEngine, SustainedInputEndsAFullScreenRunButNotAPreview) {
    FakePlatform platform;
    finished_calls = 0;
    SaverEngine preview(platform.services);
    preview.start(42, kScreen);
    ASSERT_TRUE(eventually([&] { return engine_elapsed(preview) > 1100.0; }));
    SaverEngineProbe::shared(preview).input = InputState{};
    for (int i = 0; i < 50; ++i) preview.on_input();
    EXPECT_TRUE(engine_running(preview));
    preview.stop();

    SaverEngine full(platform.services);
    full.set_finish_notice(count_finished);
    full.start(0, kScreen);
    ASSERT_TRUE(eventually([&] { return engine_elapsed(full) > 1100.0; }));
    SaverEngineProbe::shared(full).input = InputState{};
    int events = 0;
    while (full.window() != 0 && events < 100) {
        full.on_input();
        ++events;
    }
    // The 22nd counted event of a burst stops the run (all within one frame's time here).
    EXPECT_EQ(events, 22);
    EXPECT_EQ(finished_calls, 1);
    EXPECT_FALSE(Probe::render_thread_joinable(full));
    EXPECT_EQ(platform.windows.posted(), 0);  // stop's own destruction posts nothing
}

// The Setup dialog's move back from a full-screen Preview to its embedded
// preview: the stop that input makes starts the engine again, as a child
// run, from inside its finish notice.
SaverEngine* restarting_engine = nullptr;
constexpr WindowHandle kPreviewHost = 77;

void restart_as_child_run() {
    restarting_engine->set_finish_notice(nullptr);
    restarting_engine->start(kPreviewHost, ScreenRect{0, 0, 128, 84});
}

TEST(SaverEngine, AStopByInputCanStartTheEngineAgainFromOnFinished) {
    FakePlatform platform;
    SaverEngine engine(platform.services);
    restarting_engine = &engine;
    engine.set_finish_notice(restart_as_child_run);
    engine.start(0, kScreen);
    ASSERT_TRUE(eventually([&] { return engine_elapsed(engine) > 1100.0; }));
    SaverEngineProbe::shared(engine).input = InputState{};
    int events = 0;
    while (Probe::parent_window(engine) == 0 && events < 100) {
        engine.on_input();
        ++events;
    }
    ASSERT_EQ(Probe::parent_window(engine), kPreviewHost) << "sustained input did not end the full-screen run";
    EXPECT_EQ(platform.windows.destroyed().size(), 1u);
    ASSERT_TRUE(eventually([&] { return engine_running(engine); }));
    const int copies = platform.display.copies();
    ASSERT_TRUE(eventually([&] { return platform.display.copies() > copies + 3; }));

    // The child run is not ended by input, and stops cleanly.
    for (int i = 0; i < 50; ++i) engine.on_input();
    EXPECT_TRUE(engine_running(engine));
    engine.stop();
    EXPECT_EQ(platform.windows.destroyed().size(), 2u);
    EXPECT_EQ(platform.display.live_objects(), 0);
    EXPECT_EQ(platform.windows.posted(), 0);
}

// The one way every shell starts a run again (a resized window, the Setup
// dialog's Preview): the run ends without its notice, what must change
// while no run is live changes, and the new run gives the new notice.
TEST(SaverEngine, RestartEndsTheRunQuietlyAndStartsOneWithTheNewNotice) {
    FakePlatform platform;
    SaverEngine engine(platform.services);
    int first = 0, second = 0, idle_calls = 0;
    engine.set_finish_notice([&first] { ++first; });
    engine.start(0, kScreen);
    ASSERT_TRUE(eventually([&] { return engine_running(engine); }));
    engine.restart(kPreviewHost, ScreenRect{0, 0, 128, 84}, [&second] { ++second; }, [&] {
        ++idle_calls;
        EXPECT_FALSE(Probe::render_thread_joinable(engine));
        EXPECT_EQ(engine.window(), 0u);
        EXPECT_EQ(platform.display.live_objects(), 0);
        engine.set_setting("showfps", "1");
    });
    EXPECT_EQ(idle_calls, 1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(platform.windows.destroyed().size(), 1u);
    EXPECT_EQ(Probe::parent_window(engine), kPreviewHost);
    ASSERT_TRUE(eventually([&] { return engine_running(engine); }));
    const int copies = platform.display.copies();
    ASSERT_TRUE(eventually([&] { return platform.display.copies() > copies + 3; }));
    engine.stop();
    EXPECT_EQ(std::string(Probe::overlay_text(engine)).rfind("FPS: ", 0), 0u);  // the setting made while idle
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(platform.windows.destroyed().size(), 2u);
    EXPECT_EQ(platform.display.live_objects(), 0);

    // On an idle engine it is a start with the new notice.
    engine.restart(0, kScreen, [&first] { ++first; });
    EXPECT_EQ(second, 1);
    ASSERT_TRUE(eventually([&] { return engine_running(engine); }));
    engine.stop();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    engine.set_finish_notice(nullptr);
}

TEST(SaverEngine, WindowDestroyedFromOutsidePostsOnceStopPostsNothing) {
    FakePlatform platform;
    SaverEngine engine(platform.services);
    engine.start(42, kScreen);
    platform.windows.destroyed_from_outside(&engine);
    EXPECT_EQ(platform.windows.posted(), 1);
    engine.stop();  // its own closing of the window posts nothing
    EXPECT_EQ(platform.windows.posted(), 1);
    platform.windows.destroyed_from_outside(&engine);
    EXPECT_EQ(platform.windows.posted(), 1);
}

TEST(SaverEngine, StartOnAStartedEngineOnlyResetsItsClock) {
    FakePlatform platform;
    SaverEngine engine(platform.services);
    engine.start(0, kScreen);
    ASSERT_TRUE(eventually([&] { return engine_elapsed(engine) > 50.0; }));
    platform.clock.step = 0;  // from here on frames add no time
    const int copies = platform.display.copies();
    engine.start(0, kScreen);
    ASSERT_TRUE(eventually([&] { return platform.display.copies() > copies + 3; }));
    EXPECT_EQ(engine_elapsed(engine), 0.0);
    engine.stop();
    EXPECT_EQ(platform.windows.destroyed().size(), 1u);
}

// A presenter whose display paces the frames (Wayland's frame callbacks):
// where frames come at about the target's rate or slower, the engine sleeps
// none of its own; where the display is much faster than the target, and
// where the display did not pace the frame, the sleep paces toward the
// target as ever.
TEST(SaverEngine, ADisplayThatPacesTheFramesNearTheTargetLeavesNoSleep) {
    class PacedPresenter final : public Presenter {
    public:
        explicit PacedPresenter(bool waited) : waited_(waited) {}
        FrameStart begin_frame(FrameCanvas&) override { return FrameStart::not_now; }
        void draw_text(int32_t, int32_t, const char*, Colour) override {}
        FrameShown show() override { return FrameShown::shown; }
        FrameShown show_again() override { return FrameShown::shown; }
        bool waited_for_display() const override { return waited_; }

    private:
        bool waited_;
    };
    class PacedPresenters final : public Presenters {
    public:
        bool waited = false;
        std::unique_ptr<Presenter> open(WindowHandle, const ScreenRect&) override {
            return std::make_unique<PacedPresenter>(waited);
        }
    };
    const struct {
        const char* what;
        bool waited;
        const char* targetfps;  // the clock gives 1/60 s a frame
        std::vector<int32_t> sleeps;
    } cases[] = {
        {"paced a little faster than the target (57): no sleep", true, "57", {0, 0, 0}},
        {"not paced, a little faster than the target: the sleep grows", false, "57", {2, 3, 4}},
        {"paced well under the target (70): no sleep", true, "70", {0, 0, 0}},
        {"a display faster than the target (30): the sleep grows", true, "30", {2, 3, 4}},
    };
    for (const auto& c : cases) {
        FakePlatform platform;
        PacedPresenters presenters;
        presenters.waited = c.waited;
        EnginePlatform services{presenters, platform.windows, platform.clock};
        SaverEngine engine(services);
        engine.set_setting("targetfps", c.targetfps);
        RunFigures figures;
        ASSERT_TRUE(engine.begin_frames(0, kScreen, figures)) << c.what;
        std::vector<int32_t> sleeps;
        for (std::size_t i = 0; i < c.sleeps.size(); ++i) sleeps.push_back(engine.frame(figures).sleep_ms);
        EXPECT_EQ(sleeps, c.sleeps) << c.what;
        engine.end_frames();
    }
}

// A driver of its own (a browser's animation callback) runs the frames
// without the engine's thread, one operation per frame, with the render
// thread's figures: at 1/60 s a frame, a target of 30 frames a second makes
// the sleep grow by one a frame, and the load is what the sleep after the
// previous frame left of it.
TEST(SaverEngine, FramesRunWithoutTheEngineThreadKeepTheRenderThreadsFigures) {
    FakePlatform platform;
    int notices = 0;
    {
        SaverEngine engine(platform.services);
        engine.set_finish_notice([&notices] { ++notices; });
        engine.set_setting("targetfps", "30");
        engine.set_setting("showcpu", "1");
        RunFigures figures;
        ASSERT_TRUE(engine.begin_frames(0, kScreen, figures));
        EXPECT_NE(engine.window(), 0u);
        const struct {
            double previous_sleep_ms;  // what the driver slept after the frame before
            int32_t sleep_ms;
            const char* overlay;
        } frames[] = {{0.0, 2, "CPU: 3"}, {0.0, 3, "CPU: 6"}, {16.667 / 2, 4, "CPU: 7"}, {16.667, 5, "CPU: 7"}};
        for (const auto& expected : frames) {
            figures.previous_sleep_ms = expected.previous_sleep_ms;
            const FrameDone done = engine.frame(figures);
            EXPECT_EQ(done.sleep_ms, expected.sleep_ms);
            EXPECT_FALSE(done.last_frame);
            EXPECT_STREQ(Probe::overlay_text(engine), expected.overlay);
        }
        EXPECT_EQ(platform.display.fills(), 4);
        EXPECT_EQ(platform.display.shown(), 4);
        EXPECT_EQ(platform.display.dcs_out(), 0);
        EXPECT_TRUE(engine.repaint());
        EXPECT_EQ(platform.display.shown(), 5);
        EXPECT_GT(Probe::elapsed_ms(engine).load(), 4 * 16.0);
        engine.end_frames();
        EXPECT_EQ(notices, 1);
        EXPECT_EQ(engine.window(), 0u);
        EXPECT_FALSE(Probe::running(engine));
        EXPECT_EQ(platform.display.live_objects(), 0);
        EXPECT_EQ(platform.windows.destroyed().size(), 1u);
        EXPECT_EQ(platform.windows.posted(), 0);
        EXPECT_FALSE(engine.repaint());

        // A display that cannot be set up: nothing to drive, and the run ends as a stop ends it.
        platform.display.fail_direct_draw = true;
        EXPECT_FALSE(engine.begin_frames(0, kScreen, figures));
        engine.end_frames();
        EXPECT_EQ(notices, 2);
        EXPECT_EQ(platform.windows.destroyed().size(), 2u);
        engine.set_finish_notice(nullptr);
    }
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(platform.display.live_objects(), 0);
}

TEST(SaverEngine, CounterRunningBackwardsNeverGivesANegativeFrame) {
    FakePlatform platform;
    platform.clock.step = -16667;
    SaverEngine engine(platform.services);
    engine.start(0, kScreen);
    ASSERT_TRUE(eventually([&] { return engine_elapsed(engine) > 100.0; }));
    engine.stop();
}

}  // namespace

namespace {

// A field whose every frame takes minutes: the most spots a field holds,
// every pair within reach of every other.
void make_frames_endless(SaverEngine& engine) {
    engine.set_setting("dot_num", "2000000000");
    engine.set_setting("radius1", "1e300");
}

bool frame_in_progress(pd_test::FakePlatform& platform) { return platform.windows.canvas.dots.load() == 0; }

TEST(SaverEngine, StopCutsAHugeFrameShort) {
    FakePlatform platform;
    SaverEngine engine(platform.services);
    make_frames_endless(engine);
    engine.start(0, kScreen);
    // The first frame has begun once its back surface has been cleared (the
    // engine's lock stays with the render thread for the whole frame).
    ASSERT_TRUE(eventually([&] { return platform.display.fills() > 0; }));
    engine.stop();  // would wait for minutes of pairs if the step could not be abandoned
    EXPECT_FALSE(Probe::running(engine));
    EXPECT_EQ(platform.display.live_objects(), 0);
    EXPECT_TRUE(frame_in_progress(platform));
}

// The same through the grid, whose steps full screen share out over
// several threads where the machine has them: a field of the most spots,
// each within reach of a tenth of the others.
TEST(SaverEngine, StopCutsAHugeThreadedFrameShort) {
    FakePlatform platform;
    SaverEngine engine(platform.services);
    engine.set_setting("dot_num", "100000");
    engine.set_setting("radius1", "200");
    engine.start(0, kScreen);
    ASSERT_TRUE(eventually([&] { return platform.display.fills() > 0; }));
    engine.stop();
    EXPECT_FALSE(Probe::running(engine));
    EXPECT_EQ(platform.display.live_objects(), 0);
    EXPECT_TRUE(frame_in_progress(platform));
}

TEST(SaverEngine, InputEndsARunWhoseFirstFrameNeverEnds) {
    FakePlatform platform;
    SaverEngine engine(platform.services);
    make_frames_endless(engine);
    engine.start(0, kScreen);
    // The first frame has begun once its back surface has been cleared.
    ASSERT_TRUE(eventually([&] { return platform.display.fills() > 0; }));
    SaverEngineProbe::shared(engine).input = InputState{};
    // Each reading of the fake counter moves it on by 1/60 s, so the frame in
    // progress grows longer with every event handled.
    int events = 0;
    while (engine.window() != 0 && events < 500) {
        engine.on_input();
        ++events;
    }
    EXPECT_EQ(engine.window(), 0u);
    EXPECT_LT(events, 500);
    EXPECT_TRUE(frame_in_progress(platform));
}

}  // namespace
