// The Windows presenter's rules over a fake DirectDraw: the set-up and its
// release, the memory of the back surface, what a frame's beginning and its
// showing report under each fault, and the bounds of the blit's retries.
// Run natively, and under ThreadSanitizer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "windows/ddraw_presenter.h"
#include "tests/engine/fake_platform.h"

namespace {

using pd_test::FakeDisplay;
using pd_test::FakePlatform;
using Kind = FakeDisplay::Kind;

// The handle and area that each test passes to open(). The numbers expected further down derive
// from this area: a frame of 150 by 110, and a back surface of 152 by 112, two pixels more each
// way.
constexpr WindowHandle kWindow = 501;
const ScreenRect kArea{0, 0, 150, 110};

// The window the fake display measures: its rectangles are the area's.
std::unique_ptr<Presenter> open_on(FakePlatform& platform, SaverEngine& engine) {
    // The fake window has to exist before open() runs, because the display takes its rectangles
    // from it during the set-up.
    platform.windows.open_run_window(engine, 0, kArea);
    return platform.presenters.open(kWindow, kArea);
}

// A surface lost that no restore brings back.
void lose_for_good(FakePlatform& platform, Kind kind) {
    // A lost surface alone would come back with the first restore, as the "restored" cases below
    // show. With this flag set too, the loss lasts through each retry.
    platform.display.restore_fails = true;
    platform.display.lose(kind);
}

// Counts the device contexts asked for; every first of two reports a lost
// surface, as a surface lost after IsLost was asked would.
class EveryOtherDcLost : public FakeDisplay {
public:
    // Calls 1, 3, 5 and so on are refused here without reaching the base class, so the base's
    // dcs_obtained() counts only the even calls, while `calls` counts both.
    DirectDrawResult get_dc(SurfaceHandle surface, DeviceContext& out) override {
        if (++calls % 2 == 1) return kSurfaceLost;
        return FakeDisplay::get_dc(surface, out);
    }
    int calls = 0;
};

// Each case breaks one step of the set-up, in the order the steps run, so `made` grows by one from
// case to case: with SetClipper failing, three objects already exist and all three must be
// released. No back surface may have been asked for by then, which the empty list of caps shows.
TEST(DirectDrawPresenter, AFailedSetUpGivesNoPresenterAndReleasesWhatItMade) {
    struct Case {
        const char* name;
        void (*inject)(FakeDisplay&);
        int made;  // objects made before the failure
    };
    const Case cases[] = {
        {"DirectDrawCreate", [](FakeDisplay& d) { d.fail_direct_draw = true; }, 0},
        {"primary surface", [](FakeDisplay& d) { d.fail_primary = true; }, 1},
        {"clipper", [](FakeDisplay& d) { d.fail_clipper = true; }, 2},
        {"SetClipper", [](FakeDisplay& d) { d.fail_set_clipper = true; }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        SaverEngine engine(platform.services);
        // The fault must be in place before open_on, since the whole set-up happens inside open().
        c.inject(platform.display);
        EXPECT_EQ(open_on(platform, engine), nullptr);
        EXPECT_EQ(platform.display.created(), c.made);
        EXPECT_EQ(platform.display.live_objects(), 0);
        EXPECT_EQ(platform.display.misuses(), 0);
        EXPECT_TRUE(platform.display.offscreen_caps().empty());
    }
}

// Unlike a failure in the earlier steps, a missing back surface still gives a presenter. It then
// answers cannot_draw and cannot_show, which differ from the passing not_now. The caps list also
// proves the order: system memory is asked for only once video memory has failed.
TEST(DirectDrawPresenter, BackSurfaceIsTriedInVideoThenSystemMemory) {
    struct Case {
        const char* name;
        bool video_fails, system_fails;
        std::vector<uint32_t> caps;
        FrameStart start;
        FrameShown shown;
    };
    const Case cases[] = {
        {"video memory", false, false, {kCapsVideoMemory}, FrameStart::drawing, FrameShown::shown},
        {"system memory", true, false, {kCapsVideoMemory, kCapsSystemMemory}, FrameStart::drawing,
         FrameShown::shown},
        {"neither", true, true, {kCapsVideoMemory, kCapsSystemMemory}, FrameStart::cannot_draw,
         FrameShown::cannot_show},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        SaverEngine engine(platform.services);
        platform.display.fail_video_memory = c.video_fails;
        platform.display.fail_system_memory = c.system_fails;
        std::unique_ptr<Presenter> presenter = open_on(platform, engine);
        ASSERT_NE(presenter, nullptr);
        EXPECT_EQ(platform.display.offscreen_caps(), c.caps);
        // 150 + 2 and 110 + 2: the surface is larger than the client area by two pixels each way.
        EXPECT_EQ(platform.display.offscreen_width(), 152u);
        EXPECT_EQ(platform.display.offscreen_height(), 112u);
        FrameCanvas frame;
        const FrameStart start = presenter->begin_frame(frame);
        EXPECT_EQ(start, c.start);
        // Asked even after a begin_frame that could not draw: both ways of showing must then
        // report the same lasting failure.
        EXPECT_EQ(presenter->show(), c.shown);
        EXPECT_EQ(presenter->show_again(), c.shown);
        // Released before the counts are read, as the presenter holds its objects until it is
        // destroyed.
        presenter.reset();
        EXPECT_EQ(platform.display.live_objects(), 0);
        EXPECT_EQ(platform.display.misuses(), 0);
    }
}

TEST(DirectDrawPresenter, AFrameBeginsOnTheClearedClientAreaOrNotNow) {
    struct Case {
        const char* name;
        void (*inject)(FakePlatform&);
        FrameStart start;
        int dcs;  // device contexts obtained
    };
    const Case cases[] = {
        {"healthy", [](FakePlatform&) {}, FrameStart::drawing, 1},
        {"back surface lost: restored first", [](FakePlatform& p) { p.display.lose(Kind::offscreen); },
         FrameStart::drawing, 1},
        {"GetDC failing", [](FakePlatform& p) { p.display.get_dc_result = 0x88760002u; }, FrameStart::not_now, 0},
        {"GetDC lost for good", [](FakePlatform& p) { p.display.get_dc_result = kSurfaceLost; },
         FrameStart::not_now, 0},
        {"lost, restore failing",
         [](FakePlatform& p) { lose_for_good(p, Kind::offscreen); },
         FrameStart::not_now, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        SaverEngine engine(platform.services);
        std::unique_ptr<Presenter> presenter = open_on(platform, engine);
        ASSERT_NE(presenter, nullptr);
        // Injected only after open(), so that the set-up succeeds and the fault meets the frame's
        // beginning.
        c.inject(platform);
        FrameCanvas frame;
        EXPECT_EQ(presenter->begin_frame(frame), c.start);
        EXPECT_EQ(platform.display.fills(), 1);  // the client area is cleared whatever follows
        EXPECT_EQ(platform.display.dcs_obtained(), c.dcs);
        if (c.start == FrameStart::drawing) {
            ASSERT_NE(frame.canvas, nullptr);
            EXPECT_EQ(frame.width, 150);
            EXPECT_EQ(frame.height, 110);
            const Dot dot{1, 1, 0};
            const DotRamp ramp{};
            frame.canvas->draw_dots(FrameDots{&dot, 1, &ramp});
            EXPECT_EQ(platform.windows.canvas.dots.load(), 1);
            // With a frame 110 high the text goes to y = 85.
            presenter->draw_text(5, frame.height - 25, "FPS: 60", kOverlayColour);
            EXPECT_EQ(platform.windows.texts(), std::vector<std::string>{"FPS: 60"});
        }
        presenter->show();  // done with the frame's device context
        EXPECT_EQ(platform.display.dcs_out(), 0);
        presenter.reset();
        EXPECT_EQ(platform.display.misuses(), 0);
    }
}

TEST(DirectDrawPresenter, AGetDcThatFindsTheSurfaceLostIsAskedOnceMoreAfterARestore) {
    EveryOtherDcLost display;
    pd_test::FakeWindows windows;
    // FakePlatform brings its own display, so this test joins its special one to the windows by
    // hand. The two point at each other, and both links must be set before open().
    display.windows = &windows;
    windows.display = &display;
    DirectDrawPresenters presenters(display);
    std::unique_ptr<Presenter> presenter = presenters.open(kWindow, kArea);
    ASSERT_NE(presenter, nullptr);
    for (int frames = 1; frames <= 3; ++frames) {
        FrameCanvas frame;
        EXPECT_EQ(presenter->begin_frame(frame), FrameStart::drawing);
        presenter->show();
        // Two requests a frame: the first is told the surface is lost, the second, after the
        // restore, succeeds. After frame 3 that makes 6 requests, of which 3 obtained a context.
        EXPECT_EQ(display.calls, 2 * frames);
    }
    EXPECT_EQ(display.dcs_obtained(), 3);
    presenter.reset();
    EXPECT_EQ(display.misuses(), 0);
    EXPECT_EQ(display.live_objects(), 0);
}

// The bound counts the first blit too. Ten still-drawing answers take 11 tries, a lost surface
// takes 2 (one that finds the loss, one after the restore), and a fault that never ends stops at
// 64 with not_now. An error of another kind is not retried.
TEST(DirectDrawPresenter, ShowingRetriesAStillDrawingOrLostBlitAtMost64Times) {
    struct Case {
        const char* name;
        void (*inject)(FakePlatform&);
        FrameShown shown;
        int tries;
    };
    const Case cases[] = {
        {"healthy", [](FakePlatform&) {}, FrameShown::shown, 1},
        {"still drawing 10 times", [](FakePlatform& p) { p.display.still_drawing_next = 10; }, FrameShown::shown,
         11},
        {"still drawing without end", [](FakePlatform& p) { p.display.blit_copy_result = kStillDrawing; },
         FrameShown::not_now, 64},
        {"primary lost: restored", [](FakePlatform& p) { p.display.lose(Kind::primary); }, FrameShown::shown, 2},
        {"back surface lost: restored too", [](FakePlatform& p) { p.display.lose(Kind::offscreen); },
         FrameShown::shown, 2},
        {"lost for good",
         [](FakePlatform& p) { lose_for_good(p, Kind::primary); },
         FrameShown::not_now, 64},
        {"another error", [](FakePlatform& p) { p.display.blit_copy_result = 0x88760005u; }, FrameShown::not_now, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        SaverEngine engine(platform.services);
        std::unique_ptr<Presenter> presenter = open_on(platform, engine);
        ASSERT_NE(presenter, nullptr);
        c.inject(platform);
        // No frame is begun here, so copies() holds this one call's blits alone.
        EXPECT_EQ(presenter->show_again(), c.shown);
        EXPECT_EQ(platform.display.copies(), c.tries);
        presenter.reset();
        EXPECT_EQ(platform.display.live_objects(), 0);
        EXPECT_EQ(platform.display.misuses(), 0);
    }
}

}  // namespace
