// The input rule as sequences of events: the first second's grace, the
// strict gap that restarts a burst, the stop on the 22nd counted event, the
// preview that never stops, and the state one run leaves to the next.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/input_rule.h"

namespace {

struct Event {
    double at_ms;      // the engine's elapsed_ms when the event is handled
    bool full_screen;  // false: a preview render window
    bool stops;        // expected answer
    int32_t count;     // expected input_count afterwards
    double last_ms;    // expected last_input_ms afterwards
};

struct Sequence {
    std::string name;
    InputState start;
    std::vector<Event> events;
};

// Writes a sequence: a full-screen event records its time, a preview event
// leaves last_input_ms as it was.
class Script {
public:
    Script(std::string name, InputState start) : sequence_{std::move(name), start, {}}, last_ms_(start.last_input_ms) {}

    Script& full(double at_ms, int32_t count, bool stops = false) {
        last_ms_ = at_ms;
        sequence_.events.push_back({at_ms, true, stops, count, last_ms_});
        return *this;
    }
    Script& preview(double at_ms, int32_t count) {
        sequence_.events.push_back({at_ms, false, false, count, last_ms_});
        return *this;
    }
    Sequence done() const { return sequence_; }

private:
    Sequence sequence_;
    double last_ms_;
};

constexpr InputState kFresh{};

std::vector<Sequence> sequences() {
    std::vector<Sequence> all;
    {
        Script s("100 moves 10 ms apart in the first second: none counted", kFresh);
        for (int i = 0; i < 100; ++i) s.full(10.0 * i, 0);
        all.push_back(s.done());
    }
    {
        Script s("grace moves leave an old count alone", InputState{0.0, 7});
        for (int i = 1; i <= 100; ++i) s.full(10.0 * i, 7);
        all.push_back(s.done());
    }
    {
        Script s("after the first second, 100 ms apart: the 22nd move stops", kFresh);
        for (int k = 1; k <= 22; ++k) s.full(1000.0 + 100.0 * k, k, k == 22);
        all.push_back(s.done());
    }
    {
        Script s("20 moves, a 1.5 s pause, then the 22nd move after the pause stops", kFresh);
        for (int k = 1; k <= 20; ++k) s.full(1000.0 + 100.0 * k, k);  // the last at 3000
        for (int j = 1; j <= 22; ++j) s.full(4500.0 + 100.0 * (j - 1), j, j == 22);
        all.push_back(s.done());
    }
    {
        Script s("threshold is strict: 20 before does not stop, 21 before does", InputState{2000.0, 20});
        s.full(2500.0, 21).full(2600.0, 22, true);
        all.push_back(s.done());
    }
    {
        Script s("preview: never counts or stops, only the gap resets", InputState{500.0, 21});
        s.preview(1200.0, 21).preview(1500.0, 21).preview(1600.0, 0).preview(1700.0, 0).preview(5000.0, 0);
        all.push_back(s.done());
    }
    {
        Script s("preview with a count far above the threshold", InputState{500.0, 500});
        for (int i = 1; i <= 30; ++i) s.preview(1000.0 + 10.0 * i, 500);
        all.push_back(s.done());
    }
    {
        Script s("full screen: a gap of exactly 1000 ms does not reset", InputState{1500.0, 10});
        s.full(2500.0, 11);
        all.push_back(s.done());
    }
    {
        Script s("full screen: a gap of 1000.0001 ms resets", InputState{1500.0, 10});
        s.full(2500.0001, 1);
        all.push_back(s.done());
    }
    {
        Script s("preview: exactly 1000 ms keeps the count, 1000.0001 resets it", InputState{1500.0, 10});
        s.preview(2500.0, 10).preview(2500.0001, 0);
        all.push_back(s.done());
    }
    {
        Script s("elapsed exactly 1000 is still grace", kFresh);
        s.full(1000.0, 0).full(1000.0001, 1);
        all.push_back(s.done());
    }
    {
        Script s("grace holds off a count above the threshold", InputState{0.0, 21});
        s.full(1000.0, 21).full(1000.5, 22, true);
        all.push_back(s.done());
    }
    {
        // A run stopped by input leaves input_count at 22 and last_input_ms at
        // its own clock; the next run's clock starts again at 0.
        Script s("a later run stops on its first counted event", InputState{3200.0, 22});
        s.full(500.0, 22).full(1100.0, 23, true);
        all.push_back(s.done());
    }
    {
        Script s("a later run resets once one of its own events is over a second old", InputState{3200.0, 22});
        s.full(500.0, 22).full(1600.0, 1);
        all.push_back(s.done());
    }
    {
        Script s("an embedded preview past the old time by over a second resets it", InputState{3200.0, 22});
        s.preview(4201.0, 0).full(1100.0, 1);
        all.push_back(s.done());
    }
    {
        Script s("an endless burst keeps stopping at the top of the count", InputState{2000.0, INT32_MAX});
        s.full(2500.0, INT32_MAX, true).full(2600.0, INT32_MAX, true);
        all.push_back(s.done());
    }
    return all;
}

TEST(CountInputEvent, Sequences) {
    for (const Sequence& sequence : sequences()) {
        SCOPED_TRACE(sequence.name);
        InputState state = sequence.start;
        for (std::size_t i = 0; i < sequence.events.size(); ++i) {
            const Event& e = sequence.events[i];
            SCOPED_TRACE("event " + std::to_string(i + 1) + " at " + std::to_string(e.at_ms) + " ms" +
                         (e.full_screen ? "" : " (preview)"));
            EXPECT_EQ(count_input_event(state, e.at_ms, e.full_screen), e.stops);
            EXPECT_EQ(state.input_count, e.count);
            EXPECT_EQ(state.last_input_ms, e.last_ms);
        }
    }
}

}  // namespace
