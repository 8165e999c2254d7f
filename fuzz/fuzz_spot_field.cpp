// Arbitrary texts for the thirteen settings and an arbitrary area
// (0 to 4096 pixels each side), then prepare and frames of advance_and_draw
// on a checking canvas: no undefined behaviour, every step ends, the field
// never holds more spots than its ceiling, every pen made is deleted, and
// every dot drawn is one select, a move and a one-pixel line with one of
// the ramp's pens.
//
// Input lines, in order: "name=text" sets a setting (the field is prepared
// again before its next frame, as a new run would), "@area W H" sets the
// area, "@dt X" the time step, "@seed N" seeds the generator, "@frames N"
// runs N frames (at most 48). Without any "@frames" line, eight frames run
// at the end. The generator starts from seed 1, not from the clock, so an
// input always spawns the same spots.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/engine_settings.h"
#include "fuzz/fuzz_support.h"
#include "tests/engine/fake_platform.h"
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
    explicit CheckingCanvas(const std::set<PenHandle>& pens) : pens_(pens) {}

    void select_pen(PenHandle pen) override {
        pd_fuzz::require(state_ == State::idle, "a dot begins with its pen");
        pd_fuzz::require(pen == 0 || pens_.count(pen) != 0, "a dot is drawn with a pen of the ramp");
        state_ = State::selected;
    }
    void move_to(int32_t x, int32_t y) override {
        pd_fuzz::require(state_ == State::selected, "a move follows the pen");
        x_ = x;
        y_ = y;
        state_ = State::moved;
    }
    void line_to(int32_t x, int32_t y) override {
        pd_fuzz::require(state_ == State::moved, "a line follows the move");
        pd_fuzz::require(static_cast<int64_t>(x) == static_cast<int64_t>(x_) + 1 && y == y_,
                         "a dot is a one-pixel line to the right");
        state_ = State::idle;
        ++dots;
    }
    bool between_dots() const { return state_ == State::idle; }
    long dots = 0;

private:
    enum class State { idle, selected, moved };
    const std::set<PenHandle>& pens_;
    State state_ = State::idle;
    int32_t x_ = 0, y_ = 0;
};

int32_t side_from(const std::string& text) {
    const int64_t value = parse_setting_int(text.c_str());
    return static_cast<int32_t>(std::llabs(value) % (kLargestSide + 1));
}

struct Run {
    pd_test::CountingPens pens;
    std::unique_ptr<SpotField> owned = std::make_unique<SpotField>(pens);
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
        pd_fuzz::require(pens.live() == kRampSize, "a prepared field holds its 50 pens");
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

        const std::set<PenHandle> ramp(field.pens.begin(), field.pens.end());
        for (int i = 0; i < run; ++i) {
            CheckingCanvas canvas(ramp);
            field.advance_and_draw(canvas, dt);
            pd_fuzz::require(canvas.between_dots(), "no dot is left half drawn");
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
        field.abandon_step = &stopping;
        const std::set<PenHandle> ramp(field.pens.begin(), field.pens.end());
        for (int i = 0; i < count; ++i) {
            CheckingCanvas canvas(ramp);
            field.advance_and_draw(canvas, dt);
            pd_fuzz::require(canvas.dots == 0, "an abandoned step draws nothing");
        }
        field.abandon_step = nullptr;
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
        pd_fuzz::require(run.pens.live() == 0, "every pen made is deleted");
        pd_fuzz::require(run.pens.misuses() == 0, "only live pens are deleted");
    }
    return 0;
}
