// Arbitrary texts for the thirteen settings and an arbitrary area
// (0 to 4096 pixels each side), then prepare and frames of advance_and_draw
// on a checking canvas: no undefined behaviour, every step ends, the field
// never holds more spots than its ceiling, its ramp is the one its settings
// make, and every dot drawn has a style of that ramp.
//
// Input lines, in order: "name=text" sets a setting (the field is prepared
// again before its next frame, as a new run would), "@area W H" sets the
// area, "@dt X" the time step, "@seed N" seeds the generator, "@frames N"
// runs N frames (at most 48). Without any "@frames" line, eight frames run
// at the end. The generator starts from seed 1, not from the clock, so an
// input always spawns the same spots.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_settings.h"
#include "fuzz/fuzz_support.h"
#include "settings/setting_text.h"
#include "sim/random.h"
#include "sim/spot_field.h"

namespace {

constexpr int32_t kLargestSide = 4096;
constexpr int kMostFrames = 48;
// Pair tests a run of frames may cost, so that one input stays quick; a
// huge field still gets one frame.
constexpr double kPairTestBudget = 4e6;

class CheckingCanvas : public DotCanvas {
public:
    explicit CheckingCanvas(const DotRamp& ramp) : ramp_(ramp) {}

    void draw_dots(const FrameDots& frame) override {
        pd_fuzz::require(frame.ramp == &ramp_, "a frame's dots come with the field's ramp");
        pd_fuzz::require(frame.count == 0 || frame.dots != nullptr, "a list of dots has its dots");
        for (std::size_t i = 0; i < frame.count; ++i) {
            const Dot& dot = frame.dots[i];
            pd_fuzz::require(dot.style >= 0 && dot.style < kRampSize, "a dot has a style of the ramp");
            // The pixel right of a dot is a pixel too (GDI draws a dot as a line to it).
            pd_fuzz::require(dot.x < INT32_MAX, "a dot's right neighbour has a 32-bit coordinate");
            ++dots;
        }
    }
    long dots = 0;

private:
    const DotRamp& ramp_;
};

// The ramp of a field prepared with these parameters.
DotRamp ramp_of(const SimParams& params) {
    const std::array<Colour, kRampSize> colours = ramp_colours(params.color1, params.color2);
    DotRamp ramp{};
    for (std::size_t i = 0; i < kRampSize; ++i) ramp[i] = DotStyle{params.dot_size, colours[i]};
    return ramp;
}

int32_t side_from(const std::string& text) {
    const int64_t value = parse_setting_int(text.c_str());
    return static_cast<int32_t>(std::llabs(value) % (kLargestSide + 1));
}

struct Run {
    std::unique_ptr<SpotField> owned = std::make_unique<SpotField>();
    SpotField& field = *owned;
    EngineSettings engine_settings;  // the engine's three take their names; the rest reach the field
    ScreenRect area{0, 0, 640, 480};
    double dt = 1.0;
    bool prepared_for_settings = false;

    void prepare() {
        field.prepare(area);
        prepared_for_settings = true;
        const int32_t wanted = field.params.dot_num;
        const int32_t expected = wanted <= 0 ? 0 : std::min(wanted, kMaxSpots);
        int32_t listed = 0;
        for (const Spot* s = field.spots; s != nullptr && listed <= kMaxSpots; s = s->next_spot) ++listed;
        pd_fuzz::require(listed == expected && field.spot_count() == expected,
                         "the field holds min(dot_num, ceiling) spots", std::to_string(wanted));
        pd_fuzz::require(field.pens == ramp_of(field.params), "a prepared field holds the ramp of its settings");
    }

    void frames(int count) {
        if (!prepared_for_settings) prepare();
        const double spots = field.spot_count();
        const double pair_tests = std::max(1.0, spots * spots / 2.0);
        if (pair_tests > kPairTestBudget) {
            abandoned_frames(std::min(count, 2));
            return;
        }
        const int run = static_cast<int>(std::min<double>(count, kPairTestBudget / pair_tests));

        for (int i = 0; i < run; ++i) {
            CheckingCanvas canvas(field.pens);
            field.advance_and_draw(canvas, dt);
            pd_fuzz::require(canvas.dots <= field.spot_count(), "at most one dot per spot");
        }
    }

    // A field too large to step here in good time: frames whose step is
    // abandoned, as when a run is stopped during a huge frame, change no
    // spot and draw nothing.
    void abandoned_frames(int count) {
        std::vector<Spot> before;
        for (const Spot* s = field.spots; s != nullptr; s = s->next_spot) before.push_back(*s);
        const std::atomic<bool> stopping{true};
        field.abandon_when(&stopping);
        for (int i = 0; i < count; ++i) {
            CheckingCanvas canvas(field.pens);
            field.advance_and_draw(canvas, dt);
            pd_fuzz::require(canvas.dots == 0, "an abandoned step draws nothing");
        }
        field.abandon_when(nullptr);
        std::size_t i = 0;
        for (const Spot* s = field.spots; s != nullptr; s = s->next_spot, ++i)
            pd_fuzz::require(std::memcmp(s, &before[i], offsetof(Spot, next_spot)) == 0,
                             "an abandoned step changes no spot");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    {
        Run run;
        seed_random(1);
        bool ran_frames = false;
        for (const std::string& line : pd_fuzz::input_lines(data, size)) {
            if (line.rfind("@area ", 0) == 0) {
                const std::string rest = line.substr(6);
                const std::size_t blank = rest.find(' ');
                run.area = ScreenRect{0, 0, side_from(rest.substr(0, blank)),
                                      side_from(blank == std::string::npos ? std::string() : rest.substr(blank + 1))};
                run.prepared_for_settings = false;
            } else if (line.rfind("@dt ", 0) == 0) {
                // A time step is a mean of frame durations: finite and not negative.
                const double dt = parse_setting_double(line.c_str() + 4);
                run.dt = std::isfinite(dt) ? std::fabs(dt) : 0.0;
            } else if (line.rfind("@seed ", 0) == 0) {
                seed_random(static_cast<uint32_t>(parse_setting_int(line.c_str() + 6)));
            } else if (line.rfind("@frames ", 0) == 0) {
                run.frames(std::clamp(parse_setting_int(line.c_str() + 8), 0, kMostFrames));
                ran_frames = true;
            } else if (!line.empty()) {
                const auto [name, text] = pd_fuzz::name_and_text(line);
                set_engine_setting(run.engine_settings, run.field, name.c_str(), text.c_str());
                run.prepared_for_settings = false;
            }
        }
        if (!ran_frames) run.frames(8);
        run.owned.reset();
    }
    return 0;
}
