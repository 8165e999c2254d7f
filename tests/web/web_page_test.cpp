// The page's run host over fakes of the canvas, the storage and the clock:
// held frames against SeededField and pellidrift-sim's PNG, the clock that
// stands still while the tab is hidden, where a link's settings and the
// stored ones go, "Calculate", and links that make the same field again.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine_settings.h"
#include "engine/seeded_field.h"
#include "tests/common/png_reader.h"
#include "tests/settings/given_values.h"
#include "tests/web/page_fakes.h"
#include "web/field_link.h"
#include "web/web_page.h"

// POSIX leaves this declaration to the program. posix_spawn takes the child's environment as an
// argument, and run_sim passes this one so that pellidrift-sim runs in the same environment as the
// tests.
extern char** environ;

namespace {

using pd_test::CanvasPut;
using pd_test::FakeCanvas;
using pd_test::FakeStorage;
using pd_test::FakeTime;
using pd_test::settings_item;
using Settings = std::vector<std::pair<std::string, std::string>>;

// Called back by visit_setting_values for each setting. The context arrives as a bare void*, so
// the caller must pass the address of a Settings and of nothing else, for the cast is unchecked.
void collect(const char* name, const char* text, void* context) {
    static_cast<Settings*>(context)->emplace_back(name, text);
}

// The settings the page says it uses.
Settings settings_of(const WebPage& page) {
    Settings settings;
    const std::string text = page.settings_text();
    // Works with or without a newline at the end. For "a=1\nb=2" the first pass finds end = 3 and
    // moves to 4; the second finds no newline, takes the rest and sets `at` to the size, which
    // ends the loop. A trailing newline also lands `at` on the size, so no empty setting is added.
    // The first '=' splits a line, so a value may hold more of them.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        const std::size_t equals = line.find('=');
        settings.emplace_back(line.substr(0, equals), line.substr(equals + 1));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return settings;
}

// The thirteen settings of a new field of that size, with `changes` over them.
Settings size_defaults(int32_t width, int32_t height, const Settings& changes = {}) {
    // No seed and no given values are set, so the settings read below are the defaults for this
    // width and height. The tests compare against them instead of against numbers written out
    // here.
    SeededFieldSpec spec;
    spec.width = width;
    spec.height = height;
    const SeededField field(spec);
    Settings settings;
    visit_setting_values(field.settings(), collect, &settings);
    // Names are compared exactly, so a change must use the lower-case name; one that matches
    // nothing is silently dropped. Its text replaces the default's as it stands, so it must be
    // spelled as the page prints it: "33.000000", not "33", for radius1.
    for (const auto& [name, text] : changes)
        for (auto& setting : settings)
            if (setting.first == name) setting.second = text;
    return settings;
}

// Turns settings into storage items under the names settings_item gives, in the same order. It
// serves both to fill the fake storage and to say what the page should have left there.
FakeStorage::Items as_items(const Settings& settings) {
    FakeStorage::Items items;
    for (const auto& [name, text] : settings) items.emplace_back(settings_item(name), text);
    return items;
}

// A field made as pellidrift-sim makes it, its last frame as RGBA bytes.
struct Held {
    int32_t width;
    int32_t height;
    uint32_t seed;
    double dt;
    int32_t steps;
    Settings settings;
};

// The expected picture, made without the page: the same engine class is stepped directly and its
// indexed frame is expanded by its palette. A difference from the canvas therefore comes from how
// the page read the link, stepped the field or put the pixels.
std::vector<uint8_t> seeded_field_rgba(const Held& held) {
    SeededFieldSpec spec;
    spec.width = held.width;
    spec.height = held.height;
    spec.has_seed = true;
    spec.seed = held.seed;
    spec.given = values_of(held.settings);
    SeededField field(spec);
    for (int32_t i = 0; i < held.steps; ++i) field.advance(held.dt);
    IndexedFrame picture;
    field.picture(1.0, picture);
    // expand_to_rgb gets only a pointer, so the buffer must already have room for three bytes per
    // pixel.
    std::vector<uint8_t> rgb(picture.pixels.size() * 3);
    expand_to_rgb(picture, field.palette(), rgb.data());
    std::vector<uint8_t> rgba;
    // Adds an opaque alpha to every pixel, since the canvas takes four bytes each. The size is a
    // multiple of three by construction, so i + 2 stays inside.
    for (std::size_t i = 0; i < rgb.size(); i += 3) rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
    return rgba;
}

// RGBA bytes as RGB, for comparing with a PNG.
std::vector<uint8_t> without_alpha(const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> rgb;
    // The bound i + 3 lets only whole pixels through: empty input gives empty output, and an
    // incomplete pixel at the end would be left out rather than read past.
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    return rgb;
}

// Opens the link and steps to its held frame in one slice (the fake clock
// stands still, so the slice never ends early).
void hold(WebPage& page, const std::string& fragment) {
    // The window is 500x400, a size none of the links that come here ask for, so a field sized by
    // the window instead of by its link fails the size checks.
    page.open(fragment, 500, 400, 99);
    ASSERT_TRUE(page.holding());
    // ASSERT macros return from the function they stand in, which is why this one is void. A
    // failure here ends only the helper; the calling test goes on to its own checks.
    ASSERT_TRUE(page.hold_for(1.0));
}

class WebPageTest : public ::testing::Test {
protected:
    FakeCanvas canvas;
    FakeStorage storage;
    FakeTime time;
    // Must stay below the three fakes: members are built in the order declared and destroyed in
    // reverse, and the page is constructed from the other three.
    WebPage page{canvas, storage, time};
};

// A link and, written out by hand, what it should mean. The second half does not come from the
// link reader, so a misread link cannot agree with itself.
struct HeldCase {
    const char* fragment;
    Held held;
};

// Between them the cases cover names in upper case, keys in any order, a missing dt (1.0) and no
// steps at all. The seed 4294967303 is 2^32 + 7 and must come out as 7. Colours keep red in the
// low byte: #ff0000 is 255 and #00FF00 is 65280.
const std::vector<HeldCase> kHeldCases = {
    {"seed=7&size=96x64&steps=40", {96, 64, 7, 1.0, 40, {}}},
    {"seed=4294967303&size=80x60&dt=2.5&steps=25&DOT_NUM=120&radius1=30&dot_size=3",
     {80, 60, 7, 2.5, 25, {{"dot_num", "120"}, {"radius1", "30"}, {"dot_size", "3"}}}},
    {"size=64x64&seed=1&steps=0", {64, 64, 1, 1.0, 0, {}}},
    {"seed=9&size=100x50&dt=0.5&steps=12&color1=255&color2=16711680&maxstartspd=9&spri=1e3",
     {100, 50, 9, 0.5, 12, {{"color1", "255"}, {"color2", "16711680"}, {"maxstartspd", "9"}, {"spri", "1e3"}}}},
    // A value that is no value of its setting is left out: the default holds.
    {"seed=3&size=120x90&dt=1000&steps=3&dot_num=%20%2030abc", {120, 90, 3, 1000.0, 3, {}}},
    {"seed=3&size=120x90&dt=1.5&steps=20&color1=%23ff0000&color2=%2300FF00",
     {120, 90, 3, 1.5, 20, {{"color1", "255"}, {"color2", "65280"}}}},
};

TEST_F(WebPageTest, AHeldFrameIsTheSeededFieldsPicture) {
    for (const HeldCase& c : kHeldCases) {
        SCOPED_TRACE(c.fragment);
        // The fixture's canvas and page serve every case in turn, so old puts must go before the
        // count of one below can mean this link's alone.
        canvas.puts.clear();
        hold(page, c.fragment);
        EXPECT_EQ(page.frames_held(), c.held.steps);
        EXPECT_EQ(page.frames_to_hold(), c.held.steps);
        EXPECT_EQ(page.field_width(), c.held.width);
        EXPECT_EQ(page.field_height(), c.held.height);
        // However many steps the link asks for, the canvas gets one picture: the 40 steps of the
        // first case are not shown on the way, and a link with steps=0 still puts its starting
        // frame.
        ASSERT_EQ(canvas.pixel_puts(), 1);
        EXPECT_EQ(canvas.puts.back().width, c.held.width);
        EXPECT_EQ(canvas.puts.back().height, c.held.height);
        EXPECT_TRUE(canvas.last_pixels() == seeded_field_rgba(c.held)) << "the held frame differs";
        // Once shown it stays: no more steps, no more puts.
        EXPECT_TRUE(page.hold_for(1.0));
        EXPECT_EQ(page.frames_held(), c.held.steps);
        EXPECT_EQ(canvas.pixel_puts(), 1);
    }
}

// pellidrift-sim's exit status for the arguments, or -1.
int run_sim(const std::vector<std::string>& args) {
    // Runs the program and waits for it. posix_spawn wants pointers to writable characters, hence
    // the copies; they must outlive the call, and `copies` must not grow once the pointers are
    // taken. The list ends with a null pointer.
    std::vector<char*> argv;
    std::string program = PELLIDRIFT_SIM;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so anything but zero means that no child was
    // started and there is nothing to wait for.
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    // A child ended by a signal has no exit status. Reporting -1 for it keeps a crash from passing
    // as an ordinary exit code.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST_F(WebPageTest, AHeldFrameIsPellidriftSimsPng) {
    for (const HeldCase& c : {kHeldCases[0], kHeldCases[1], kHeldCases[3]}) {
        SCOPED_TRACE(c.fragment);
        // The process id keeps test processes that run at the same time from writing to each
        // other's file.
        const std::string path = ::testing::TempDir() + "web_tests_held_" + std::to_string(getpid()) + ".png";
        char dt[64];
        // Seventeen significant digits bring any double back to the same bits when read, so the
        // program steps with exactly the dt of the case. A shorter format could change dt slightly
        // and, with it, the picture.
        std::snprintf(dt, sizeof dt, "%.17g", c.held.dt);
        std::vector<std::string> args = {"run", "--size",
                                         std::to_string(c.held.width) + "x" + std::to_string(c.held.height),
                                         "--seed", std::to_string(c.held.seed), "--steps",
                                         std::to_string(c.held.steps), "--dt", dt, "--png", path};
        // Every setting becomes a pair of arguments, such as "--set" and "dot_num=120".
        for (const auto& [name, text] : c.held.settings) args.insert(args.end(), {"--set", name + "=" + text});
        ASSERT_EQ(run_sim(args), 0);
        const PngRead png = read_png(path);
        // The picture is in memory by now, so the file goes before the check below, which could
        // leave the test early.
        std::remove(path.c_str());
        ASSERT_TRUE(png.ok);

        canvas.puts.clear();
        hold(page, c.fragment);
        EXPECT_EQ(png.width, page.field_width());
        EXPECT_EQ(png.height, page.field_height());
        EXPECT_TRUE(without_alpha(canvas.last_pixels()) == png.rgb) << "the held frame is not pellidrift-sim's PNG";
    }
}

TEST_F(WebPageTest, HoldingStepsForAboutTheSliceGiven) {
    time.step_per_reading = 1.0;  // every reading of the clock is a millisecond later
    page.open("seed=2&size=64x48&steps=2000", 500, 400, 1);
    // With the clock moving one millisecond at each reading, a slice of 5 ms has room for a
    // handful of steps out of 2000, so the hold is unfinished and returns false. The limit of 50
    // leaves freedom in how often the clock is read, while more than zero makes sure that a slice
    // gets somewhere.
    EXPECT_FALSE(page.hold_for(5.0));
    EXPECT_GT(page.frames_held(), 0);
    EXPECT_LT(page.frames_held(), 50);
}

TEST_F(WebPageTest, HoldingInAHiddenTabStillEndsItsSlice) {
    time.step_per_reading = 1.0;
    page.open("seed=2&size=64x48&steps=2000", 500, 400, 1);
    // Hiding the tab stops the page's own clock. Were the slice measured by that clock, it would
    // never run out and all 2000 steps would be taken in this one call; it has to follow the time
    // that still passes.
    page.set_hidden(true);
    EXPECT_FALSE(page.hold_for(5.0));
    EXPECT_LT(page.frames_held(), 50);
}

// One scenario of the tab hidden and shown between live frames: the page
// clock should see the frames at the usual pace, so that every frame is
// the one of a tab never hidden.
struct Visibility {
    int after_frame;  // 1 to kFrames
    bool hidden;
    double at_ms;  // since the page opened
};

constexpr int kFrames = 10;
// No steps are given, so the page runs this link live. The seed and size are fixed, so that
// separate runs start from the same field and their frames can be compared.
const char* const kLiveLink = "seed=5&size=120x90&dot_num=60";

// The frames of the live link at the given times, and their sleeps.
struct LiveRun {
    std::vector<std::vector<uint8_t>> pixels;
    // What frame() returned each time. Comparing these as well as the pixels shows a change in
    // pacing even where the pictures agree.
    std::vector<int32_t> sleeps;
};

// A page of its own for each run: nothing of an earlier run's pacing is left.
LiveRun run_live(const std::vector<double>& times, const std::vector<Visibility>& changes) {
    FakeCanvas canvas;
    FakeStorage storage;
    FakeTime time;
    WebPage page(canvas, storage, time);
    LiveRun run;
    page.open(kLiveLink, 500, 400, 1);
    // The times must hold an entry for each of the kFrames frames. After a frame its changes are
    // applied in the order listed, each with the clock set to its own moment, so a tab can be
    // hidden and shown again between two frames.
    for (int frame = 1; frame <= kFrames; ++frame) {
        time.now = times[frame - 1];
        canvas.puts.clear();
        run.sleeps.push_back(page.frame());
        run.pixels.push_back(canvas.last_pixels());
        for (const Visibility& change : changes)
            if (change.after_frame == frame) {
                time.now = change.at_ms;
                page.set_hidden(change.hidden);
            }
    }
    return run;
}

// Frame n is due at 16n ms plus its own shift; the array must have kFrames entries. With a shift
// of 5000 for frame 3 its time is 48 + 5000 = 5048.
std::vector<double> paced_times(const double* shift_from_frame) {
    std::vector<double> times;
    for (int frame = 1; frame <= kFrames; ++frame) times.push_back(16.0 * frame + shift_from_frame[frame - 1]);
    return times;
}

// A live field puts only what changed, and its canvas must still show every
// frame as a put of the whole frame would: after every frame the canvas's
// pixels are the frame's. The first frame, a resize (a new size of the
// window) and a repaint (the canvas lost what was put on it) put the whole
// frame; so does a held frame, again on a repaint.
TEST_F(WebPageTest, TheCanvasShowsEveryLiveFrameWholeThoughOnlyItsChangesArePut) {
    page.open("", 300, 200, 5);
    ASSERT_FALSE(page.holding());
    int parts_puts = 0;
    const auto frames = [&](int count, const char* after, bool first_whole) {
        for (int frame = 1; frame <= count; ++frame) {
            SCOPED_TRACE(std::string(after) + ", frame " + std::to_string(frame));
            time.now += 16.0;
            canvas.puts.clear();
            page.frame();
            ASSERT_EQ(canvas.pixel_puts(), 1);
            const CanvasPut& put = canvas.puts.front();
            EXPECT_EQ(put.is_parts, frame > 1 || !first_whole) << "only the first frame of a field is put whole";
            parts_puts += put.is_parts ? 1 : 0;
            EXPECT_EQ(put.width, page.field_width());
            EXPECT_EQ(put.height, page.field_height());
            // What the canvas shows is built up from the puts so far, so a changed part that was
            // not sent leaves an old pixel here and the comparison with the whole frame fails.
            ASSERT_TRUE(canvas.shown == put.rgba) << "the canvas is not the frame";
            ASSERT_EQ(canvas.misplaced_parts, 0);
        }
    };
    frames(12, "opened", true);
    // Copied before the repaint, which puts pixels on the canvas again and so could change what
    // `shown` holds.
    const std::vector<uint8_t> last = canvas.shown;
    canvas.puts.clear();
    page.repaint();
    ASSERT_EQ(canvas.pixel_puts(), 1);
    EXPECT_FALSE(canvas.puts.front().is_parts) << "a repaint puts the whole frame";
    EXPECT_TRUE(canvas.puts.front().rgba == last);
    frames(1, "repainted", false);  // not the first frame: its changes alone
    page.resize(240, 180);
    frames(6, "resized", true);
    EXPECT_EQ(canvas.shown_width, 240);
    // Twelve frames after opening, less the first, give 11; the one after the repaint is parts
    // too; six after the resize, less the first, give 5.
    EXPECT_EQ(parts_puts, 11 + 1 + 5);

    hold(page, "seed=7&size=96x64&steps=5");
    const std::vector<uint8_t> held = canvas.shown;
    canvas.puts.clear();
    page.repaint();
    ASSERT_EQ(canvas.pixel_puts(), 1);
    EXPECT_FALSE(canvas.puts.front().is_parts);
    EXPECT_TRUE(canvas.puts.front().rgba == held) << "a repaint puts the held frame again";
}

TEST(WebPageClock, AHiddenTabsClockStandsStill) {
    double none[kFrames] = {};
    const LiveRun reference = run_live(paced_times(none), {});
    ASSERT_EQ(reference.pixels.size(), static_cast<std::size_t>(kFrames));
    ASSERT_FALSE(reference.pixels[0].empty());
    // Guards the comparisons below: if the field stood still, every frame would equal every other
    // and a wrong clock would go unseen.
    ASSERT_FALSE(reference.pixels[kFrames - 1] == reference.pixels[0]) << "the field does not move";

    struct Case {
        const char* what;
        std::vector<Visibility> changes;
        std::vector<std::pair<int, double>> shifts;  // from that frame on, its time is later by this
    };
    // Each shift is the whole time hidden so far. Hidden from 40 to 5040 and from 5120 to 65120.5
    // makes 5000 and then 65000.5 in all. Hiding a hidden tab must not restart the pause: 9050.25
    // - 50 = 9000.25, counted from the first hiding. Showing a shown tab adds nothing.
    const Case cases[] = {
        {"hidden for ten seconds", {{4, true, 70.0}, {4, false, 10070.0}}, {{5, 10000.0}}},
        {"hidden twice", {{2, true, 40.0}, {2, false, 5040.0}, {7, true, 5120.0}, {7, false, 65120.5}},
         {{3, 5000.0}, {8, 65000.5}}},
        {"hidden again while hidden", {{3, true, 50.0}, {3, true, 3000.0}, {3, false, 9050.25}}, {{4, 9000.25}}},
        {"shown again while shown", {{3, true, 48.0}, {3, false, 1048.0}, {5, false, 4000.0}}, {{4, 1000.0}}},
        {"hidden at a frame's time", {{6, true, 96.0}, {6, false, 123552.789}}, {{7, 123456.789}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double shift[kFrames] = {};
        // A later entry overwrites the earlier one from its frame on, so the entries must be in
        // rising order of frames and hold totals, not additions.
        for (const auto& [from, ms] : c.shifts)
            for (int frame = from; frame <= kFrames; ++frame) shift[frame - 1] = ms;
        const LiveRun run = run_live(paced_times(shift), c.changes);
        EXPECT_EQ(run.sleeps, reference.sleeps);
        for (int frame = 0; frame < kFrames; ++frame)
            EXPECT_TRUE(run.pixels[frame] == reference.pixels[frame]) << "frame " << frame + 1 << " differs";
    }

    // The same pause with the tab shown is a jump the frames do show: the
    // comparison above can see one.
    double jump[kFrames] = {};
    for (int frame = 5; frame <= kFrames; ++frame) jump[frame - 1] = 10000.0;
    const LiveRun jumped = run_live(paced_times(jump), {});
    EXPECT_FALSE(jumped.pixels[4] == reference.pixels[4]);
}

TEST_F(WebPageTest, ALinksSettingsReachTheFieldAndTheStoredOnesStayUntouched) {
    // Each stored value differs from both the defaults and the link's, and so does the size, so
    // anything that leaks from the storage into the link's field shows in the settings.
    const Settings stored = size_defaults(1152, 864, {{"dot_num", "77"}, {"radius1", "11.000000"},
                                                      {"dot_size", "5"}, {"targetfps", "30"}});
    for (const char* held : {"", "&steps=5"}) {
        SCOPED_TRACE(*held ? "held" : "live");
        storage.items = as_items(stored);
        storage.write_attempts = 0;
        page.open(std::string("seed=4&size=90x60&DOT_NUM=12&radius1=33") + held, 500, 400, 1);
        EXPECT_EQ(page.holding(), *held != '\0');
        EXPECT_EQ(page.note(), "");
        EXPECT_EQ(settings_of(page), size_defaults(90, 60, {{"dot_num", "12"}, {"radius1", "33.000000"}}));

        page.change_setting("Dot_Size", "4");
        page.change_setting("no_such_setting", "1");
        EXPECT_EQ(settings_of(page),
                  size_defaults(90, 60, {{"dot_num", "12"}, {"radius1", "33.000000"}, {"dot_size", "4"}}));
        const FieldLink link = read_field_link(page.link());
        // The link names just the three settings that are off their defaults, in lower case and in
        // the order of the settings table, not in the order they were given.
        EXPECT_EQ(link.settings, (Settings{{"dot_num", "12"}, {"dot_size", "4"}, {"radius1", "33.000000"}}));

        EXPECT_EQ(storage.items, as_items(stored));
        // Counting attempts catches what comparing items cannot: a write that stores the same
        // values again.
        EXPECT_EQ(storage.write_attempts, 0);
    }
}

TEST_F(WebPageTest, ALinksFieldOwesNothingToTheFieldBefore) {
    struct Case {
        const char* what;
        Settings stored;
        const char* before;
    };
    const Case cases[] = {
        {"after a link's field", {}, "seed=1&size=64x48&targetfps=30&showfps=1&showcpu=1"},
        {"after the stored field", size_defaults(64, 48, {{"targetfps", "30"}, {"showfps", "1"}, {"showcpu", "1"}}),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        storage.items = as_items(c.stored);
        page.open(c.before, 64, 48, 1);
        // Opened on the page that still has the earlier field, with the same size, so that only
        // leftovers could make the settings differ from the defaults.
        page.open("seed=1&size=64x48", 64, 48, 1);
        EXPECT_EQ(settings_of(page), size_defaults(64, 48));
        EXPECT_EQ(page.link(), "seed=1&size=64x48");
    }
}

TEST_F(WebPageTest, AnUnusableLinkShowsTheStoredFieldAndSaysWhy) {
    storage.items = as_items(size_defaults(100, 80, {{"dot_num", "33"}}));
    const FakeStorage::Items stored = storage.items;
    // A bad link is refused as a whole: dot_num=5 is a good value by itself, yet the stored 33
    // must hold, because the seed or size beside it is unusable.
    for (const char* fragment : {"seed=x&dot_num=5", "size=0x5&dot_num=5", "foo=1&bar=2", "dt=3"}) {
        SCOPED_TRACE(fragment);
        page.open(fragment, 100, 80, 3);
        EXPECT_EQ(page.note(), read_field_link(fragment).problem);
        EXPECT_FALSE(page.holding());
        EXPECT_EQ(page.field_width(), 100);
        EXPECT_EQ(page.field_height(), 80);
        EXPECT_EQ(settings_of(page), size_defaults(100, 80, {{"dot_num", "33"}}));
        EXPECT_EQ(storage.items, stored);
    }
}

TEST_F(WebPageTest, ALinkLongerThanThePageReadsShowsTheStoredFieldAndSaysSo) {
    storage.items = as_items(size_defaults(100, 80, {{"dot_num", "33"}}));
    const FakeStorage::Items stored = storage.items;
    // The start is a good link for a held field of another size and dot_num. If the page cut the
    // link short and read what was left, it would hold a 64x64 field, and the checks below would
    // fail.
    const std::string head = "seed=7&size=64x64&dt=1.2&steps=50&dot_num=40&zz=";
    for (const std::size_t bytes : {std::size_t{1310000}, std::size_t{1312000}}) {
        SCOPED_TRACE(bytes);
        // Padded with 'a' to exactly `bytes` in all, the head included, since the note must state
        // that length.
        page.open(head + std::string(bytes - head.size(), 'a'), 100, 80, 3);
        EXPECT_EQ(page.note(), "the link is " + std::to_string(bytes) + " bytes long, longer than the " +
                                   std::to_string(kMaxLinkBytes) + " the page reads");
        EXPECT_FALSE(page.holding());
        EXPECT_FALSE(page.size_from_link());
        EXPECT_EQ(page.field_width(), 100);
        EXPECT_EQ(page.field_height(), 80);
        EXPECT_EQ(settings_of(page), size_defaults(100, 80, {{"dot_num", "33"}}));
        EXPECT_EQ(storage.items, stored);
    }
}

// Whether the field keeps the link's size, whatever the window's: the
// page's script asks the page, which read the link, in any letter case.
TEST_F(WebPageTest, ThePageSaysWhetherTheLinkGaveTheSize) {
    // The 'x' between the numbers may be a capital as well. A size that cannot be used, a key that
    // merely starts with "size" and a third number all count as no size given.
    const std::pair<const char*, bool> cases[] = {
        {"size=64x48", true},        {"SIZE=64x48&seed=1&steps=2", true}, {"Size=64x48&dot_num=4", true},
        {"sIzE=64X48", true},        {"", false},                         {"seed=1&steps=2", false},
        {"size=0x5", false},         {"sizes=64x48", false},              {"dot_num=4&size=64x48x1", false},
    };
    for (const auto& [fragment, given] : cases) {
        SCOPED_TRACE(fragment);
        page.open(fragment, 100, 80, 3);
        EXPECT_EQ(page.size_from_link(), given);
        if (given) {
            EXPECT_EQ(page.field_width(), 64);
            page.resize(300, 200);
            EXPECT_EQ(page.field_width(), 64) << "the link's size follows the window";
        }
    }
}

TEST_F(WebPageTest, AChangeWithoutALinkIsStored) {
    page.open("", 320, 240, 5);
    EXPECT_EQ(storage.items, as_items(size_defaults(320, 240))) << "the first run stores the defaults";

    EXPECT_EQ(page.change_setting("DOT_NUM", "25"), "");
    EXPECT_EQ(page.change_setting("showfps", "1"), "");
    const Settings changed = size_defaults(320, 240, {{"dot_num", "25"}, {"showfps", "1"}});
    EXPECT_EQ(settings_of(page), changed);
    EXPECT_EQ(storage.items, as_items(changed));

    // The run has the change: the frame rate is drawn over the frames
    // after the first, whose figure it is.
    page.frame();
    canvas.puts.clear();
    // The first frame has no rate to show yet, so the puts are counted on the second: the pixels,
    // then the text over them. The text must come last or the frame would cover it.
    page.frame();
    ASSERT_EQ(canvas.puts.size(), 2u);
    EXPECT_TRUE(canvas.puts[1].is_text);
    // Only the beginning is compared, as the figure after it depends on timing; rfind with
    // position 0 looks nowhere else.
    EXPECT_EQ(canvas.puts[1].text.rfind("FPS: ", 0), 0u) << canvas.puts[1].text;

    const int writes = storage.write_attempts;
    page.change_setting("dot_nu", "1");
    EXPECT_EQ(storage.write_attempts, writes);
    EXPECT_EQ(settings_of(page), changed);

    FakeCanvas next_canvas;
    // A second page on the same storage stands for a later visit: it must find the changed
    // settings without having seen the change.
    WebPage next(next_canvas, storage, time);
    next.open("", 320, 240, 6);
    EXPECT_EQ(settings_of(next), changed);
}

// A value the panel gives that is no value of its setting changes nothing:
// neither the field (which runs on, not started again) nor the storage nor
// the link; the page says why in one line.
TEST_F(WebPageTest, AValueThatIsNoValueOfItsSettingIsRefused) {
    struct Case {
        const char* name;
        const char* text;
        const char* said;
    };
    // Each text fails in its own way: below the range, above it, letters after a number, too large
    // for a double, too few colour digits, empty. The last holds U+202E, which turns the direction
    // of text, and the message must show it escaped. Its literal is in two pieces because a \x
    // escape would otherwise take the following 2 as another hex digit.
    const Case cases[] = {
        {"dot_size", "-3", "Spot size: '-3' is not a whole number from 0 to 2147483647; it stays "},
        {"dot_num", "99999999999", "Number of spots: '99999999999' is not a whole number from 0 to 2147483647; it stays "},
        {"DOT_NUM", "  25abc", "Number of spots: '  25abc' is not a whole number from 0 to 2147483647; it stays "},
        {"radius1", "1e999", "Gravity radius: '1e999' is not a finite number (decimal, within the range of a double); "
                             "it stays "},
        {"color1", "#ff00", "Slowest color: '#ff00' is not a colour (#RRGGBB or 0 to 16777215); it stays "},
        {"targetfps", "", "Target FPS: '' is not a whole number from -2147483648 to 2147483647; it stays "},
        {"sott", "1\xE2\x80\xAE" "2", "Repulsion k: '1\\u{202e}2' is not a finite number (decimal, within the range of a "
                                   "double); it stays "},
    };
    for (const char* fragment : {"", "seed=3&size=200x150", "seed=3&size=200x150&steps=2"}) {
        SCOPED_TRACE(*fragment ? fragment : "stored");
        storage.items.clear();
        page.open(fragment, 200, 150, 3);
        const Settings before = settings_of(page);
        const std::string link = page.link();
        const FakeStorage::Items stored = storage.items;
        if (!page.holding()) page.frame();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            std::string kept;
            // The message ends with the value that stays. The case may spell the name in capitals,
            // so setting_named first gives the table's spelling; it must know the name, as the
            // result is used at once.
            for (const auto& [name, text] : before)
                if (name == setting_named(c.name)->name) kept = text;
            EXPECT_EQ(page.change_setting(c.name, c.text), c.said + kept);
            EXPECT_EQ(settings_of(page), before);
            EXPECT_EQ(page.link(), link);
            EXPECT_EQ(storage.items, stored);
        }
        if (!page.holding()) {
            // The live field was not started again: its frames go on.
            canvas.puts.clear();
            time.now += 1000.0;
            page.frame();
            EXPECT_EQ(canvas.pixel_puts(), 1);
        }
    }
}

TEST_F(WebPageTest, AChangeReachesTheFieldWhenTheStorageCannotKeepIt) {
    for (const bool unreadable : {false, true}) {
        SCOPED_TRACE(unreadable ? "unreadable storage" : "writes refused");
        FakeCanvas fresh_canvas;
        FakeStorage fresh_storage;
        // Two ways to fail, one per pass: the storage refuses writes, or it cannot even list its
        // names. The run must take the change in both.
        fresh_storage.writes_refused = !unreadable;
        fresh_storage.names_fail = unreadable;
        WebPage fresh(fresh_canvas, fresh_storage, time);
        fresh.open("", 320, 240, 5);
        EXPECT_EQ(settings_of(fresh), size_defaults(320, 240));
        fresh.change_setting("dot_num", "25");
        EXPECT_EQ(settings_of(fresh), size_defaults(320, 240, {{"dot_num", "25"}}));
        EXPECT_TRUE(fresh_storage.items.empty());
    }
}

TEST_F(WebPageTest, CalculateRestoresTheInteractionDefaultsOfTheFieldsSize) {
    const Settings kept = {{"targetfps", "30"}, {"dot_size", "4"}, {"color1", "255"}};  // in the table's order
    for (const char* fragment : {"", "seed=3&size=200x150", "seed=3&size=200x150&steps=2"}) {
        SCOPED_TRACE(*fragment ? fragment : "stored");
        storage.items.clear();
        page.open(fragment, 200, 150, 3);
        // These are the settings that "Calculate" is to reset, each moved to a value of its own;
        // the ones in `kept` are changed too and must survive it.
        for (const auto& [name, text] : Settings{{"radius1", "5"}, {"radius2", "2"}, {"spri", "1"}, {"sott", "3"},
                                                 {"dot_num", "7"}, {"minstartspd", "0.5"}, {"maxstartspd", "9"}})
            page.change_setting(name, text);
        for (const auto& [name, text] : kept) page.change_setting(name, text);
        // Taken after the changes above, so that only writes made by calculate() can raise the
        // count.
        const int writes = storage.write_attempts;

        page.calculate();

        const Settings want = size_defaults(200, 150, kept);
        EXPECT_EQ(settings_of(page), want);
        if (*fragment) {
            EXPECT_EQ(storage.write_attempts, writes) << "a link's field is not stored";
            EXPECT_EQ(read_field_link(page.link()).settings, kept);
        } else {
            EXPECT_EQ(storage.items, as_items(want));
        }
    }
}

TEST_F(WebPageTest, ALinkOpensTheSameFieldAgain) {
    struct Case {
        const char* what;
        Settings stored;
        const char* fragment;
    };
    const Case cases[] = {
        {"stored settings", size_defaults(150, 100, {{"dot_num", "33"}, {"radius1", "21.5"}, {"showfps", "1"}}), ""},
        {"a live link", {}, "seed=8&size=150x100&sott=5000&color2=255"},
        {"a held link", {}, "seed=8&size=150x100&dt=0.75&steps=15&dot_size=2&Radius2=%2010"},
        {"a link without seed or size", {}, "dot_num=40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        storage.items = as_items(c.stored);
        canvas.puts.clear();
        time.now = 0.0;
        page.open(c.fragment, 150, 100, 11);
        // Taken before any frame, while the field is at its start. Where the fragment gave no seed
        // or size, this link must carry those the page used, or the second page could not make the
        // same field.
        const std::string link = page.link();
        SCOPED_TRACE(link);
        std::vector<std::vector<uint8_t>> frames;
        if (page.holding()) {
            ASSERT_TRUE(page.hold_for(1.0));
            frames.push_back(canvas.last_pixels());
        } else {
            for (int frame = 1; frame <= 5; ++frame) {
                time.now = 16.0 * frame;
                page.frame();
                frames.push_back(canvas.last_pixels());
            }
        }

        FakeCanvas other_canvas;
        FakeStorage other_storage;
        // Another window size and another stored dot_num: whatever the second page has in common
        // with the first can then come only from the link.
        other_storage.items = as_items(size_defaults(640, 480, {{"dot_num", "3"}}));
        // Both pages read the same fake clock, so it goes back to zero and the second page sees
        // the same times as the first did.
        time.now = 0.0;
        WebPage other(other_canvas, other_storage, time);
        other.open(link, 640, 480, 12);
        EXPECT_EQ(other.note(), "");
        EXPECT_EQ(other.field_width(), page.field_width());
        EXPECT_EQ(other.field_height(), page.field_height());
        EXPECT_EQ(other.holding(), page.holding());
        EXPECT_EQ(other.frames_to_hold(), page.frames_to_hold());
        EXPECT_EQ(settings_of(other), settings_of(page));
        EXPECT_EQ(other.link(), link);
        std::vector<std::vector<uint8_t>> other_frames;
        if (other.holding()) {
            ASSERT_TRUE(other.hold_for(1.0));
            other_frames.push_back(other_canvas.last_pixels());
        } else {
            for (int frame = 1; frame <= 5; ++frame) {
                time.now = 16.0 * frame;
                other.frame();
                other_frames.push_back(other_canvas.last_pixels());
            }
        }
        // Has to stop the test on a mismatch, as the loop below indexes both lists by the length
        // of the first.
        ASSERT_EQ(other_frames.size(), frames.size());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            ASSERT_FALSE(frames[i].empty());
            EXPECT_TRUE(other_frames[i] == frames[i]) << "frame " << i + 1 << " differs";
        }
    }
}

}  // namespace
