// GDI's drawing of the dots over a fake GDI that records its calls: the
// ramp's 50 pens, made when the field is prepared and deleted when it is
// prepared again or goes; a frame's dots, one select, one move and one
// one-pixel line each, in order; and those calls among the DirectDraw
// presenter's, as an engine's runs make them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/saver_engine.h"
#include "tests/engine/fake_platform.h"
#include "windows/ddraw_presenter.h"
#include "windows/gdi_drawing.h"

namespace {

using pd_test::FakeDisplay;

// A fake GDI beneath the drawing: hands out pens 1001, 1002, ... (0 for the
// creations listed in `failing`, counted from 0 over its life) and records
// every pen made and every call, with the DirectDraw object's creation and
// release among them.
class RecordingGdi : public FakeDisplay {
public:
    struct Made {
        int32_t width;
        Colour colour;
        PenHandle pen;
    };

    PenHandle create_pen(int32_t width, Colour colour) override {
        const std::size_t ordinal = made.size();
        const PenHandle pen = failing.count(ordinal) != 0 ? 0 : static_cast<PenHandle>(1001 + ordinal);
        made.push_back(Made{width, colour, pen});
        if (pen != 0) live.insert(pen);
        calls.push_back("create " + std::to_string(pen));
        return pen;
    }
    void delete_pen(PenHandle pen) override {
        if (live.erase(pen) == 0) ++bad_pens;
        calls.push_back("delete " + std::to_string(pen));
    }
    void select_pen(DeviceContext, PenHandle pen) override {
        if (live.count(pen) == 0) ++bad_pens;
        calls.push_back("select " + std::to_string(pen));
    }
    void move_to(DeviceContext, int32_t x, int32_t y) override {
        calls.push_back("move " + std::to_string(x) + " " + std::to_string(y));
    }
    void line_to(DeviceContext, int32_t x, int32_t y) override {
        calls.push_back("line " + std::to_string(x) + " " + std::to_string(y));
    }
    DirectDrawResult create_direct_draw(DirectDrawHandle& out) override {
        calls.push_back("DirectDrawCreate");
        return FakeDisplay::create_direct_draw(out);
    }
    void release_direct_draw(DirectDrawHandle direct_draw) override {
        calls.push_back("release DirectDraw");
        FakeDisplay::release_direct_draw(direct_draw);
    }

    // The calls that name a pen, and only those.
    std::vector<std::string> pen_calls() const {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.rfind("create ", 0) == 0 || c.rfind("delete ", 0) == 0 || c.rfind("select ", 0) == 0)
                out.push_back(c);
        return out;
    }

    std::vector<Made> made;
    std::set<PenHandle> live;
    std::set<std::size_t> failing;
    std::vector<std::string> calls;
    int bad_pens = 0;  // deletions or selections of a pen that is not alive
};

DotRamp ramp_of(int32_t width, Colour first) {
    DotRamp ramp{};
    for (std::size_t i = 0; i < kRampSize; ++i) ramp[i] = DotStyle{width, first + static_cast<Colour>(i)};
    return ramp;
}

TEST(GdiRampPens, FiftySolidPensInRampOrderOfEachStylesWidthAndColour) {
    for (int32_t width : {10, 1, 0, -3}) {  // each style's width goes to GDI unchanged
        SCOPED_TRACE("width " + std::to_string(width));
        RecordingGdi gdi;
        const DotRamp ramp = ramp_of(width, 0x00647D00);
        {
            GdiRampPens pens(gdi, ramp);
            ASSERT_EQ(gdi.made.size(), 50u);
            for (std::size_t i = 0; i < 50; ++i) {
                EXPECT_EQ(gdi.made[i].width, width) << "style " << i;
                EXPECT_EQ(gdi.made[i].colour, ramp[i].colour) << "style " << i;
                EXPECT_EQ(pens.pen(static_cast<int32_t>(i)), gdi.made[i].pen) << "style " << i;
            }
            EXPECT_EQ(pens.pen(-1), 0u);
            EXPECT_EQ(pens.pen(50), 0u);
            EXPECT_EQ(gdi.live.size(), 50u);
        }
        // Each deleted once when they go.
        EXPECT_TRUE(gdi.live.empty());
        EXPECT_EQ(gdi.bad_pens, 0);
        EXPECT_EQ(gdi.calls.size(), 100u);
    }
}

TEST(GdiRampPens, APenThatCouldNotBeMadeIsNeverSelectedNorDeleted) {
    RecordingGdi gdi;
    gdi.failing = {0, 7, 49};
    {
        GdiRampPens pens(gdi, ramp_of(10, 0x00102030));
        EXPECT_EQ(pens.pen(0), 0u);
        EXPECT_EQ(pens.pen(7), 0u);
        EXPECT_EQ(pens.pen(49), 0u);
        EXPECT_NE(pens.pen(1), 0u);
        // A dot of a style without a pen keeps the context's current pen:
        // after a dot of style 1, one of style 7 selects nothing.
        GdiDotCanvas canvas(gdi);
        canvas.bind(70001, &pens);
        const Dot dots[] = {{10, 20, 1}, {30, 40, 7}};
        const DotRamp ramp{};
        gdi.calls.clear();
        canvas.draw_dots(FrameDots{dots, 2, &ramp});
        EXPECT_EQ(gdi.calls, (std::vector<std::string>{"select " + std::to_string(pens.pen(1)), "move 10 20",
                                                       "line 11 20", "move 30 40", "line 31 40"}));
        gdi.calls.clear();
    }
    ASSERT_EQ(gdi.calls.size(), 47u);
    for (const std::string& c : gdi.calls) EXPECT_NE(c, "delete 0");
    EXPECT_TRUE(gdi.live.empty());
    EXPECT_EQ(gdi.bad_pens, 0);
}

TEST(GdiDotCanvas, ASelectAMoveAndAOnePixelLinePerDotInOrder) {
    RecordingGdi gdi;
    GdiRampPens pens(gdi, ramp_of(10, 0x00102030));
    GdiDotCanvas canvas(gdi);
    canvas.bind(70001, &pens);
    // A dot whose style is no entry of the ramp (50, -1) is not drawn.
    const Dot dots[] = {{100, 200, 0}, {300, 400, 49}, {1, 1, 50}, {50, 60, 24}, {70, 80, 24}, {2, 2, -1},
                        {-5, 2147483646, 3}};
    const DotRamp ramp{};
    gdi.calls.clear();
    canvas.draw_dots(FrameDots{dots, std::size(dots), &ramp});
    const auto select = [&](int32_t style) { return "select " + std::to_string(pens.pen(style)); };
    EXPECT_EQ(gdi.calls, (std::vector<std::string>{
                             select(0), "move 100 200", "line 101 200",  //
                             select(49), "move 300 400", "line 301 400",  //
                             select(24), "move 50 60", "line 51 60",      //
                             // The same pen is selected again for the next dot.
                             select(24), "move 70 80", "line 71 80",  //
                             select(3), "move -5 2147483646", "line -4 2147483646"}));
    EXPECT_EQ(gdi.bad_pens, 0);
}

// A stop asked for during a huge frame cuts the drawing short: the first
// 255 dots are drawn, no more.
TEST(GdiDotCanvas, AnAbandonedListStopsWithinItsFirst256Dots) {
    RecordingGdi gdi;
    GdiRampPens pens(gdi, ramp_of(10, 0x00102030));
    GdiDotCanvas canvas(gdi);
    canvas.bind(70001, &pens);
    std::vector<Dot> dots;
    for (int32_t i = 0; i < 1000; ++i) dots.push_back(Dot{i, i, i % 50});
    const DotRamp ramp{};
    const std::atomic<bool> abandon{true};
    gdi.calls.clear();
    canvas.draw_dots(FrameDots{dots.data(), dots.size(), &ramp, nullptr, &abandon});
    EXPECT_EQ(gdi.calls.size(), 255u * 3);
}

// The drawing of a run's engine over the DirectDraw presenter.
struct RecordingPlatform {
    RecordingPlatform() {
        gdi.windows = &windows;
        windows.display = &gdi;
    }
    RecordingGdi gdi;
    pd_test::FakeWindows windows;
    pd_test::FakeClock clock;
    DirectDrawPresenters presenters{gdi};
    EnginePlatform services{presenters, windows, clock};
};

const ScreenRect kScreen{0, 0, 640, 480};

// The pens are made once a run's display is set up, before its first frame;
// they outlast the run, and go only when the field is prepared again (once
// the next run's display is set up) or with the field, when its engine goes.
TEST(GdiDrawingOfARun, PensAreMadeWithTheFieldsPrepareAndGoWithItsNextOrWithTheField) {
    RecordingPlatform platform;
    std::vector<std::string> first_pens, second_pens;
    {
        SaverEngine engine(platform.services);
        engine.set_setting("dot_num", "3");
        RunFigures figures;
        ASSERT_TRUE(engine.begin_frames(0, kScreen, figures));
        ASSERT_GE(platform.gdi.calls.size(), 51u);
        EXPECT_EQ(platform.gdi.calls[0], "DirectDrawCreate");
        for (std::size_t i = 0; i < 50; ++i) {
            ASSERT_EQ(platform.gdi.calls[platform.gdi.calls.size() - 50 + i].rfind("create ", 0), 0u) << i;
            first_pens.push_back(std::to_string(platform.gdi.made[i].pen));
        }
        engine.frame(figures);
        engine.end_frames();
        // The run is over and its display released; the pens stay.
        EXPECT_EQ(platform.gdi.calls.back(), "release DirectDraw");
        EXPECT_EQ(platform.gdi.live.size(), 50u);

        engine.set_setting("color1", "255");
        platform.gdi.calls.clear();
        ASSERT_TRUE(engine.begin_frames(0, kScreen, figures));
        // The next run's display first, then the old pens deleted, then the new made.
        const std::vector<std::string> pens = platform.gdi.pen_calls();
        ASSERT_EQ(pens.size(), 100u);
        EXPECT_EQ(platform.gdi.calls[0], "DirectDrawCreate");
        for (std::size_t i = 0; i < 50; ++i) {
            EXPECT_EQ(pens[i], "delete " + first_pens[i]) << i;
            EXPECT_EQ(pens[50 + i].rfind("create ", 0), 0u) << i;
            second_pens.push_back(std::to_string(platform.gdi.made[50 + i].pen));
        }
        EXPECT_EQ(platform.gdi.made[50].colour, 255u);
        engine.frame(figures);
        engine.end_frames();
        platform.gdi.calls.clear();
    }
    // The engine gone, its field's pens go with it, in ramp order.
    const std::vector<std::string> pens = platform.gdi.pen_calls();
    ASSERT_EQ(pens.size(), 50u);
    for (std::size_t i = 0; i < 50; ++i) EXPECT_EQ(pens[i], "delete " + second_pens[i]) << i;
    EXPECT_TRUE(platform.gdi.live.empty());
    EXPECT_EQ(platform.gdi.bad_pens, 0);
    EXPECT_EQ(platform.gdi.misuses(), 0);
}

// An engine whose field is never prepared makes no pen and deletes none;
// a run whose display cannot be set up prepares nothing.
TEST(GdiDrawingOfARun, NoPensWithoutAPreparedField) {
    RecordingPlatform platform;
    { SaverEngine engine(platform.services); }
    {
        SaverEngine engine(platform.services);
        platform.gdi.fail_direct_draw = true;
        RunFigures figures;
        EXPECT_FALSE(engine.begin_frames(0, kScreen, figures));
        engine.end_frames();
    }
    EXPECT_TRUE(platform.gdi.pen_calls().empty());
}

// Each dot of a frame selects the pen of its style among the run's pens.
TEST(GdiDrawingOfARun, EveryDotOfAFrameSelectsAPenOfTheRamp) {
    RecordingPlatform platform;
    SaverEngine engine(platform.services);
    engine.set_setting("dot_num", "40");
    RunFigures figures;
    ASSERT_TRUE(engine.begin_frames(0, kScreen, figures));
    std::set<std::string> ramp;
    for (const RecordingGdi::Made& made : platform.gdi.made) ramp.insert("select " + std::to_string(made.pen));
    platform.gdi.calls.clear();
    engine.frame(figures);
    int selects = 0, lines = 0;
    for (const std::string& c : platform.gdi.calls) {
        if (c.rfind("select ", 0) == 0) {
            ++selects;
            EXPECT_EQ(ramp.count(c), 1u) << c;
        }
        lines += c.rfind("line ", 0) == 0;
    }
    EXPECT_EQ(selects, 40);
    EXPECT_EQ(lines, 40);
    engine.end_frames();
}

}  // namespace
