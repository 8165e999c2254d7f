// The monitor shim over a fake user32: single-monitor answers on older
// systems, first-call binding of the two entries, the all-or-nothing lookup
// behind the metrics, and the rectangles of monitors by position.
#include <array>
#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "windows/monitors/monitor_shim.h"
#include "tests/windows/monitors/fake_monitor_platform.h"

namespace {

using pd_test::corners;
using pd_test::FakeMonitorPlatform;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Position zero is answered from metrics 0 and 1, not from the enumeration, so this rectangle has
// to agree with the 1024 and 768 in system_metrics().
const ScreenRect primary_screen{0, 0, 1024, 768};
const ScreenRect right_of_primary{1024, 0, 2304, 1024};
// Lies left of the primary and starts above it, so its left and top are negative: 1280 wide from
// -1280 to 0, 1024 high from -256 to 768.
const ScreenRect left_of_primary{-1280, -256, 0, 768};
const ScreenRect far_right{2304, 0, 3584, 1024};

// What GetSystemMetrics answers on the simulated system. The virtual-screen
// and monitor-count indexes hold values no single-monitor answer has, so an
// answer taken from the system where the table should have answered shows.
std::map<int, int> system_metrics() {
    // Index 42 answers 17 with a complete set and with an incomplete one: it stands for an index
    // that the single-monitor answers leave to the system.
    return {{0, 1024}, {1, 768},  {76, -1280}, {77, -256}, {78, 4864},
            {79, 1024}, {80, 3}, {81, 0},     {42, 17}};
}

// Each test gets a fresh fake and a fresh shim. The shim remembers its version and its lookups, so
// a test sets up the fake first and calls init_monitor_shim() after that.
class MonitorShimTest : public ::testing::Test {
protected:
    MonitorShimTest() {
        fake.metrics = system_metrics();
        fake.monitors = {{primary_screen, true}, {right_of_primary, false}};
    }
    // Runs after every test of this fixture and of those derived from it, so a forbidden call
    // fails a test that never looks at the faults. A test that builds its own platform has to
    // check that one itself.
    void TearDown() override { EXPECT_THAT(fake.faults, IsEmpty()); }

    // The rectangle starts as four times -1, which no test expects, so an answer the shim forgot
    // to write cannot pass for a real one.
    ScreenRect rect_at(int32_t position) {
        ScreenRect out{-1, -1, -1, -1};
        shim.monitor_rect(out, position);
        return out;
    }

    // Declared before the shim, which is built over it: members are constructed in this order and
    // destroyed in reverse, so the fake outlives the shim.
    FakeMonitorPlatform fake;
    MonitorShim shim{fake};
};

// --- the version test

struct VersionCase {
    // Becomes the last part of the test's name, so it must be unique within the suite and hold
    // only letters, digits and underscores.
    const char* what;
    OsVersion version;
    bool new_system;
};

class MonitorShimVersion : public MonitorShimTest, public ::testing::WithParamInterface<VersionCase> {};

// Position 1 tells the two kinds of system apart, while positions 0 and 2 give the primary screen
// on both: 0 by definition, 2 because it lies beyond either count.
TEST_P(MonitorShimVersion, DecidesBetweenOneMonitorAndTheSystemsEnumeration) {
    fake.version = GetParam().version;
    const bool new_system = GetParam().new_system;
    shim.init_monitor_shim();

    EXPECT_EQ(shim.monitor_count(), new_system ? 2 : 1);
    EXPECT_EQ(corners(rect_at(1)), corners(new_system ? right_of_primary : primary_screen));
    EXPECT_EQ(corners(rect_at(0)), corners(primary_screen));
    EXPECT_EQ(corners(rect_at(2)), corners(primary_screen));
    // Only a new system binds the entries to the system's functions.
    EXPECT_EQ(fake.lookups_of("EnumDisplayMonitors"), new_system ? 1u : 0u);
    // The count and the three rectangles above all ran before this, so one lookup also means that
    // later calls reused the address.
    EXPECT_EQ(fake.lookups_of("GetMonitorInfoA"), new_system ? 1u : 0u);
    EXPECT_EQ(fake.enumerations > 0, new_system);
}

// Major and minor compare as whole numbers, not as a decimal fraction. Packed as (major << 16) +
// minor, 4.9 is 0x00040009 and 4.10 is 0x0004000A, the first new system; 3.95 is 0x0003005F, below
// both. QueryFailed carries 5.1, which would count as new if the failure flag were ignored.
INSTANTIATE_TEST_SUITE_P(
    Versions, MonitorShimVersion,
    ::testing::Values(VersionCase{"V4_0", {4, 0, true}, false},          // Windows 95, NT 4.0
                      VersionCase{"V4_9", {4, 9, true}, false},          // just below 4.10
                      VersionCase{"V3_95", {3, 95, true}, false},        // a large minor does not outweigh the major
                      VersionCase{"V4_10", {4, 10, true}, true},         // Windows 98: the first new system
                      VersionCase{"V4_90", {4, 90, true}, true},         // Me
                      VersionCase{"V5_0", {5, 0, true}, true},           // 2000
                      VersionCase{"V6_2", {6, 2, true}, true},           // what later systems report
                      VersionCase{"QueryFailed", {5, 1, false}, false}),  // counts as 0.0
    [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.what); });

// The fake reports 5.0 and two monitors, so the single-monitor answer here comes from the missing
// initialisation and not from the version.
TEST_F(MonitorShimTest, BeforeInitialisationAnswersAsAnOlderSystem) {
    EXPECT_EQ(shim.monitor_count(), 1);
    EXPECT_EQ(corners(rect_at(1)), corners(primary_screen));
    EXPECT_THAT(fake.lookups, IsEmpty());
}

TEST_F(MonitorShimTest, InitialisationReadsTheVersionAndLoadsUser32Once) {
    shim.init_monitor_shim();
    EXPECT_EQ(fake.version_queries, 1);
    EXPECT_THAT(fake.loaded, ElementsAre("user32.dll"));
    // Counting and asking for rectangles binds the entries, and that must use the handle kept from
    // initialisation instead of loading user32 again.
    for (int i = 0; i < 5; ++i) {
        shim.monitor_count();
        rect_at(1);
    }
    EXPECT_THAT(fake.loaded, ElementsAre("user32.dll"));
}

// --- two monitors, the primary 1024 x 768 and a 1280 x 1024 one to its right

TEST_F(MonitorShimTest, TwoMonitorsSideBySide) {
    shim.init_monitor_shim();
    EXPECT_EQ(shim.monitor_count(), 2);
    const struct {
        int32_t position;
        ScreenRect want;
    } cases[] = {
        {0, primary_screen}, {1, right_of_primary}, {2, primary_screen},       {5, primary_screen},
        {-1, primary_screen}, {INT32_MIN, primary_screen}, {INT32_MAX, primary_screen},
    };
    // INT32_MIN and INT32_MAX are among the positions because stepping or offsetting a position
    // must not wrap it round to a monitor that exists.
    for (const auto& c : cases) {
        SCOPED_TRACE("position " + std::to_string(c.position));
        EXPECT_EQ(corners(rect_at(c.position)), corners(c.want));
    }
    // The caller fills in the size before each call. 40 is the size of MONITORINFO: 4 for the
    // size, 16 for each of the two rectangles and 4 for the flags.
    for (uint32_t size : fake.info_sizes) EXPECT_EQ(size, 40u);
}

TEST_F(MonitorShimTest, PositionZeroNeverAsksTheEnumeration) {
    // The primary comes second, so taking position 0 from the enumeration would give
    // right_of_primary and show up.
    fake.monitors = {{right_of_primary, false}, {primary_screen, true}};
    shim.init_monitor_shim();
    EXPECT_EQ(corners(rect_at(0)), corners(primary_screen));
    EXPECT_EQ(fake.enumerations, 0);
    EXPECT_THAT(fake.info_sizes, IsEmpty());
    // Covers only the handle from load_library. The metrics behind the primary screen look up
    // their set on the other handle, which the fake records in set_lookups.
    EXPECT_THAT(fake.lookups, IsEmpty());
}

// --- first-call binding

TEST_F(MonitorShimTest, EachEntryIsLookedUpOnceForTheLifeOfTheShim) {
    shim.init_monitor_shim();
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(shim.monitor_count(), 2);
        EXPECT_EQ(corners(rect_at(1)), corners(right_of_primary));
        EXPECT_EQ(corners(rect_at(7)), corners(primary_screen));
    }
    EXPECT_EQ(fake.lookups_of("EnumDisplayMonitors"), 1u);
    EXPECT_EQ(fake.lookups_of("GetMonitorInfoA"), 1u);
    // Each round makes three calls that have to enumerate, one count and two rectangles, so 40
    // rounds give at least 120. The addresses are kept, the monitors are not: a changed
    // arrangement is seen on the next call.
    EXPECT_GE(fake.enumerations, 40 * 3);
}

// Keeps only whether a rectangle was passed, because the fake hands out a pointer to a local that
// is gone once the callback returns.
struct CallbackCall {
    MonitorHandle monitor;
    DeviceContext dc;
    bool has_rect;
    CallbackData data;
};

// The callback is a plain function and its data argument is itself under test, so the place to
// record goes through this global. It points at a local of the running test, which sets it before
// enumerating and clears it at the end.
std::vector<CallbackCall>* callback_calls = nullptr;

// Records its call and asks to stop.
int32_t record_and_stop(MonitorHandle monitor, DeviceContext dc, ScreenRect* rect, CallbackData data) {
    callback_calls->push_back({monitor, dc, rect != nullptr, data});
    return 0;
}

TEST_F(MonitorShimTest, SecondCallsOfTheEntriesGoStraightToTheSystem) {
    std::vector<CallbackCall> calls;
    callback_calls = &calls;
    shim.init_monitor_shim();

    // The first call both looks the function up and carries the call out: the callback runs and
    // the system's answer of 1 comes back.
    EXPECT_EQ(shim.enum_display_monitors_entry(0, nullptr, record_and_stop, 99), 1);
    const std::vector<std::string> after_first = fake.lookups;
    EXPECT_EQ(shim.enum_display_monitors_entry(0, nullptr, record_and_stop, 98), 1);
    EXPECT_EQ(fake.lookups, after_first);
    EXPECT_EQ(fake.enumerations, 2);
    // Has to be an ASSERT, since the lines below index into calls.
    ASSERT_EQ(calls.size(), 2u);  // each enumeration stopped at its first monitor
    EXPECT_EQ(calls[0].monitor, FakeMonitorPlatform::handle_of(0));
    EXPECT_EQ(calls[1].data, 98);

    MonitorInfo info;
    info.size = 40;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(shim.get_monitor_info_entry(FakeMonitorPlatform::handle_of(1), &info), 1);
        EXPECT_EQ(corners(info.monitor), corners(right_of_primary));
    }
    EXPECT_EQ(fake.lookups_of("EnumDisplayMonitors"), 1u);
    EXPECT_EQ(fake.lookups_of("GetMonitorInfoA"), 1u);
    // All three calls reached the system, so the first one did not stop at binding.
    EXPECT_EQ(fake.info_sizes.size(), 3u);
    callback_calls = nullptr;
}

// The other tests reach the entries through the count first. Here the information entry comes
// first, which shows that it does not rely on the enumeration entry having been bound before it.
TEST_F(MonitorShimTest, MonitorInfoEntryCalledFirstBindsItselfOnce) {
    shim.init_monitor_shim();
    MonitorInfo info;
    info.size = 40;
    EXPECT_EQ(shim.get_monitor_info_entry(FakeMonitorPlatform::handle_of(0), &info), 1);
    EXPECT_EQ(shim.get_monitor_info_entry(FakeMonitorPlatform::handle_of(1), &info), 1);
    EXPECT_EQ(shim.monitor_count(), 2);
    EXPECT_EQ(fake.lookups_of("GetMonitorInfoA"), 1u);
    EXPECT_EQ(fake.lookups_of("EnumDisplayMonitors"), 1u);
}

TEST_F(MonitorShimTest, OlderSystemEnumeratesOneMonitorWithoutHandleOrRectangle) {
    std::vector<CallbackCall> calls;
    callback_calls = &calls;
    fake.version = {4, 0, true};
    shim.init_monitor_shim();

    // The callback asks to stop; the answer is TRUE all the same.
    EXPECT_EQ(shim.enum_display_monitors_entry(0, nullptr, record_and_stop, 1234), 1);
    // The second call has to behave like the first: what the first call settles on for an older
    // system stays in place.
    EXPECT_EQ(shim.enum_display_monitors_entry(0, nullptr, record_and_stop, 1234), 1);
    ASSERT_EQ(calls.size(), 2u);
    for (const CallbackCall& call : calls) {
        EXPECT_EQ(call.monitor, 0u);
        EXPECT_EQ(call.dc, 0u);
        EXPECT_FALSE(call.has_rect);
        EXPECT_EQ(call.data, 1234);
    }
    EXPECT_EQ(fake.enumerations, 0);
    callback_calls = nullptr;
}

// The values put into the information beforehand are arbitrary but recognisable. Finding them
// unchanged after a 0 shows that a failing call writes neither the rectangle nor the flags.
TEST_F(MonitorShimTest, OlderSystemMonitorInfoFailsEveryTimeAndLeavesTheInformation) {
    fake.version = {4, 0, true};
    shim.init_monitor_shim();
    for (int i = 0; i < 3; ++i) {
        MonitorInfo info;
        info.size = 40;
        info.monitor = ScreenRect{1, 2, 3, 4};
        info.flags = 5;
        EXPECT_EQ(shim.get_monitor_info_entry(FakeMonitorPlatform::handle_of(0), &info), 0);
        EXPECT_EQ(corners(info.monitor), corners(ScreenRect{1, 2, 3, 4}));
        EXPECT_EQ(info.flags, 5u);
    }
    EXPECT_THAT(fake.lookups, IsEmpty());
}

// --- a new system with an incomplete user32

struct MissingCase {
    const char* what;
    std::vector<std::string> missing;
    // When false, load_library and get_module_handle both answer 0. The fake counts a lookup on
    // handle 0 as a fault, so the shim must test the handle before asking for a name.
    bool has_user32;
};

class MonitorShimIncompleteUser32 : public MonitorShimTest, public ::testing::WithParamInterface<MissingCase> {};

// The fake's version stays at 5.0, so the shim does try to bind. Either function missing is enough
// for the answers of one monitor, and the other one is then not called even where it exists.
TEST_P(MonitorShimIncompleteUser32, AnswersAsForOneMonitorWithoutCallingAMissingFunction) {
    for (const std::string& name : GetParam().missing) fake.missing.insert(name);
    fake.has_user32 = GetParam().has_user32;
    shim.init_monitor_shim();

    std::vector<std::string> after_first_round, set_after_first_round;
    for (int round = 0; round < 5; ++round) {
        EXPECT_EQ(shim.monitor_count(), 1);
        for (int32_t position : {0, 1, 2}) {
            SCOPED_TRACE("position " + std::to_string(position));
            EXPECT_EQ(corners(rect_at(position)), corners(primary_screen));
        }
        // The system's own metric would be 3, so a 1 shows that the answer did not come from it.
        EXPECT_EQ(shim.shim_system_metrics(system_metric::monitors), 1);
        // A missing name is asked for once, not again on every call.
        if (round == 0) {
            after_first_round = fake.lookups;
            set_after_first_round = fake.set_lookups;
        }
        EXPECT_EQ(fake.lookups, after_first_round);
        EXPECT_EQ(fake.set_lookups, set_after_first_round);
    }
    EXPECT_EQ(fake.enumerations, 0);
    EXPECT_THAT(fake.info_sizes, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Exports, MonitorShimIncompleteUser32,
    ::testing::Values(MissingCase{"NoEnumDisplayMonitors", {"EnumDisplayMonitors"}, true},
                      MissingCase{"NoGetMonitorInfoA", {"GetMonitorInfoA"}, true},
                      MissingCase{"NeitherFunction", {"EnumDisplayMonitors", "GetMonitorInfoA"}, true},
                      MissingCase{"User32DoesNotLoad", {}, false}),
    [](const ::testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.what); });

TEST_F(MonitorShimTest, MissingMonitorInfoFunctionIsAskedForOnceAndFailsEveryCall) {
    fake.missing.insert("GetMonitorInfoA");
    shim.init_monitor_shim();
    for (int i = 0; i < 3; ++i) {
        MonitorInfo info;
        info.size = 40;
        info.monitor = ScreenRect{1, 2, 3, 4};
        EXPECT_EQ(shim.get_monitor_info_entry(FakeMonitorPlatform::handle_of(1), &info), 0);
        EXPECT_EQ(corners(info.monitor), corners(ScreenRect{1, 2, 3, 4}));
    }
    // EnumDisplayMonitors is still exported and would report two monitors, but the count relies on
    // both functions.
    EXPECT_EQ(shim.monitor_count(), 1);
    EXPECT_EQ(fake.lookups_of("GetMonitorInfoA"), 1u);
}

// --- rectangles when the system fails or orders its monitors otherwise

TEST_F(MonitorShimTest, MonitorWhoseInformationFailsGetsThePrimaryScreen) {
    // The second monitor exists but its information fails, and the fake then leaves -7777 in the
    // rectangle. The monitor still counts and keeps position 1, which gets the primary screen, so
    // far_right stays at position 2.
    fake.monitors = {{primary_screen, true}, {right_of_primary, false, true}, {far_right, false}};
    shim.init_monitor_shim();
    EXPECT_EQ(shim.monitor_count(), 3);
    EXPECT_EQ(corners(rect_at(1)), corners(primary_screen));
    EXPECT_EQ(corners(rect_at(2)), corners(far_right));
}

struct OrderCase {
    const char* what;
    std::vector<FakeMonitorPlatform::Monitor> enumeration;
    std::vector<ScreenRect> want;  // positions 1 and up, ending with the first position beyond the count
};

class MonitorShimOrder : public MonitorShimTest, public ::testing::WithParamInterface<OrderCase> {};

// The index i of want stands for position i + 1, since position 0 is checked on its own. All
// positions are collected before comparing, so a failure shows the whole order at once.
TEST_P(MonitorShimOrder, PositionsAfterZeroCoverEveryOtherMonitorInEnumerationOrder) {
    fake.monitors = GetParam().enumeration;
    shim.init_monitor_shim();
    EXPECT_EQ(shim.monitor_count(), static_cast<int32_t>(GetParam().enumeration.size()));
    EXPECT_EQ(corners(rect_at(0)), corners(primary_screen));
    std::vector<std::array<int32_t, 4>> got, want;
    for (std::size_t i = 0; i < GetParam().want.size(); ++i) {
        got.push_back(corners(rect_at(static_cast<int32_t>(i + 1))));
        want.push_back(corners(GetParam().want[i]));
    }
    EXPECT_EQ(got, want);
}

// In PrimarySecond the enumeration gives left, primary, right. Position 1 is then left, position 2
// skips the primary and is right, and position 3 is beyond the count of three and falls back to
// the primary screen. In PrimaryInformationFails nothing is skipped, so position 1 is the
// enumeration's second monitor.
INSTANTIATE_TEST_SUITE_P(
    Enumerations, MonitorShimOrder,
    ::testing::Values(
        OrderCase{"PrimaryFirst",
                  {{primary_screen, true}, {left_of_primary, false}, {right_of_primary, false}},
                  {left_of_primary, right_of_primary, primary_screen}},
        OrderCase{"PrimarySecond",
                  {{left_of_primary, false}, {primary_screen, true}, {right_of_primary, false}},
                  {left_of_primary, right_of_primary, primary_screen}},
        OrderCase{"PrimaryLast",
                  {{left_of_primary, false}, {right_of_primary, false}, {primary_screen, true}},
                  {left_of_primary, right_of_primary, primary_screen}},
        OrderCase{"PrimarySecondOfTwo", {{right_of_primary, false}, {primary_screen, true}},
                  {right_of_primary, primary_screen}},
        // Without a readable primary the enumeration's own positions stand.
        OrderCase{"PrimaryInformationFails",
                  {{primary_screen, true, true}, {right_of_primary, false}},
                  {right_of_primary, primary_screen}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.what); });

// --- the all-or-nothing lookup behind the metrics

const int metric_indexes[] = {0, 1, 76, 77, 78, 79, 80, 81, 42};

// The metrics use the handle from get_module_handle, so these lookups land in set_lookups and the
// list for the two entries stays empty.
TEST_F(MonitorShimTest, CompleteSetAnswersEveryMetricThroughTheLookedUpFunction) {
    shim.init_monitor_shim();
    for (int round = 0; round < 2; ++round) {
        for (int index : metric_indexes) {
            SCOPED_TRACE("index " + std::to_string(index));
            EXPECT_EQ(shim.shim_system_metrics(index), system_metrics().at(index));
        }
    }
    EXPECT_THAT(fake.module_queries, ElementsAre("USER32"));
    EXPECT_THAT(fake.set_lookups, ElementsAreArray(multi_monitor_names));
    EXPECT_THAT(fake.lookups, IsEmpty());
    EXPECT_EQ(fake.direct_metric_calls, 0);
    // Two rounds of nine indexes make 18 calls, all through the address that the single pass of
    // lookups found.
    EXPECT_EQ(fake.pointer_metric_calls, 2 * 9);
    EXPECT_TRUE(shim.bind_monitor_functions());
}

TEST_F(MonitorShimTest, IncompleteSetStopsAtTheFirstMissingNameAndAnswersForOneMonitor) {
    // index: 0, 1, 76, 77, 78, 79, 80, 81, 42
    const int single[] = {1024, 768, 0, 0, 1024, 768, 1, 1, 17};
    // Each missing name needs a platform and a shim of its own, because a shim keeps the outcome
    // of its first lookup.
    for (int missing = 0; missing < 7; ++missing) {
        SCOPED_TRACE(std::string("missing ") + multi_monitor_names[missing]);
        FakeMonitorPlatform platform;
        platform.metrics = system_metrics();
        platform.missing.insert(multi_monitor_names[missing]);
        MonitorShim subject(platform);
        subject.init_monitor_shim();
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 9; ++i) {
                SCOPED_TRACE("index " + std::to_string(metric_indexes[i]));
                EXPECT_EQ(subject.shim_system_metrics(metric_indexes[i]), single[i]);
            }
        }
        EXPECT_FALSE(subject.bind_monitor_functions());
        // The names up to and including the missing one: with missing at 2, the first three.
        // Eighteen metrics and a further bind_monitor_functions() add nothing, so a failed set is
        // not tried again.
        const std::vector<std::string> asked(multi_monitor_names, multi_monitor_names + missing + 1);
        EXPECT_EQ(platform.set_lookups, asked);
        // GetSystemMetrics may have been found before the missing name, but its address is not
        // used unless the whole set is there.
        EXPECT_EQ(platform.pointer_metric_calls, 0);
        EXPECT_THAT(platform.faults, IsEmpty());
    }
}

TEST_F(MonitorShimTest, NoUser32ModuleAnswersForOneMonitorWithoutLookingUp) {
    fake.has_user32 = false;
    shim.init_monitor_shim();
    // The width of the virtual screen becomes that of the primary, 1024, where the system would
    // have said 4864.
    EXPECT_EQ(shim.shim_system_metrics(system_metric::cx_virtual_screen), 1024);
    EXPECT_EQ(shim.shim_system_metrics(system_metric::x_virtual_screen), 0);
    EXPECT_EQ(shim.shim_system_metrics(system_metric::same_display_format), 1);
    // Three metrics, one query: a module that was not found is remembered too.
    EXPECT_THAT(fake.module_queries, ElementsAre("USER32"));
    EXPECT_THAT(fake.set_lookups, IsEmpty());
}

TEST_F(MonitorShimTest, PrimaryScreenComesFromTheMetricsOfEitherPath) {
    // The primary's size is the system's on both paths of the metrics.
    fake.metrics[0] = 1152;
    // The fake's monitor list still gives the primary as 1024 by 768, so 1152 by 864 can only come
    // from the metrics.
    fake.metrics[1] = 864;
    fake.missing.insert("MonitorFromPoint");
    shim.init_monitor_shim();
    EXPECT_EQ(corners(rect_at(0)), corners(ScreenRect{0, 0, 1152, 864}));
    EXPECT_EQ(corners(rect_at(9)), corners(ScreenRect{0, 0, 1152, 864}));
}

// --- the process-wide shim

TEST(ProcessMonitorShim, ForwardsToTheInstalledPlatform) {
    FakeMonitorPlatform fake;
    fake.metrics = system_metrics();
    fake.monitors = {{primary_screen, true}, {right_of_primary, false}};
    // Declared after the fake and so destroyed before it: the process-wide shim lets go of the
    // platform while it still exists, however the test ends.
    struct Uninstall {
        ~Uninstall() { install_monitor_shim(nullptr); }
    } uninstall;
    // Installing a platform also initialises the shim, as the load of user32 right after it shows.
    install_monitor_shim(&fake);
    EXPECT_THAT(fake.loaded, ElementsAre("user32.dll"));
    EXPECT_EQ(monitor_count(), 2);
    ScreenRect rect;
    monitor_rect(rect, 1);
    EXPECT_EQ(corners(rect), corners(right_of_primary));
    monitor_rect(rect, 0);
    EXPECT_EQ(corners(rect), corners(primary_screen));
    // The metric says 3 while the count says 2: the first is the fake's GetSystemMetrics answer,
    // the second comes from enumerating its monitors.
    EXPECT_EQ(shim_system_metrics(system_metric::monitors), 3);
    EXPECT_THAT(fake.faults, IsEmpty());
}

TEST(ProcessMonitorShim, WithoutASystemAnswersAsASingleMonitor) {
    install_monitor_shim(nullptr);
    EXPECT_EQ(monitor_count(), 1);
    // Starts with values other than zero, so the zeros below must have been written. With no
    // system to ask for a width and height, the primary screen is empty.
    ScreenRect rect{5, 5, 5, 5};
    monitor_rect(rect, 1);
    EXPECT_EQ(corners(rect), corners(ScreenRect{0, 0, 0, 0}));
    EXPECT_EQ(shim_system_metrics(system_metric::monitors), 1);
}

}  // namespace
