// The monitor shim on the real kernel32 and user32 (Windows build, run under
// Wine): the process-wide functions, and a shim over a counting wrapper of the
// Win32 platform to see the entries bind to the system's functions once.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "windows/monitors/monitor_shim.h"
#include "windows/monitors/win32_monitor_platform.h"
#include "tests/windows/monitors/fake_monitor_platform.h"

namespace {

using pd_test::corners;

ScreenRect system_primary_screen() {
    return ScreenRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

class Win32MonitorShim : public ::testing::Test {
protected:
    void SetUp() override { init_monitor_shim(); }
};

TEST_F(Win32MonitorShim, CountsAtLeastEveryDisplayMonitor) {
    const int32_t count = monitor_count();
    EXPECT_GE(count, 1);
    EXPECT_GE(count, GetSystemMetrics(SM_CMONITORS));
}

TEST_F(Win32MonitorShim, PositionZeroIsThePrimaryScreen) {
    ScreenRect rect;
    monitor_rect(rect, 0);
    EXPECT_EQ(corners(rect), corners(system_primary_screen()));
}

TEST_F(Win32MonitorShim, PositionsWithoutAMonitorGiveThePrimaryScreen) {
    const int32_t count = monitor_count();
    for (int32_t position : {count, count + 1, count + 10, -1}) {
        SCOPED_TRACE("position " + std::to_string(position));
        ScreenRect rect{-1, -1, -1, -1};
        monitor_rect(rect, position);
        EXPECT_EQ(corners(rect), corners(system_primary_screen()));
    }
}

TEST_F(Win32MonitorShim, OtherPositionsAreOtherMonitors) {
    // Every further position is a monitor of its own, apart from the primary.
    const int32_t count = monitor_count();
    std::vector<std::array<int32_t, 4>> seen{corners(system_primary_screen())};
    for (int32_t position = 1; position < count; ++position) {
        ScreenRect rect;
        monitor_rect(rect, position);
        EXPECT_THAT(seen, ::testing::Not(::testing::Contains(corners(rect)))) << "position " << position;
        EXPECT_LT(rect.left, rect.right);
        EXPECT_LT(rect.top, rect.bottom);
        seen.push_back(corners(rect));
    }
}

TEST_F(Win32MonitorShim, MetricsAreTheSystemsOnASystemWithTheWholeSet) {
    const int indexes[] = {SM_CXSCREEN,        SM_CYSCREEN,        SM_XVIRTUALSCREEN, SM_YVIRTUALSCREEN,
                           SM_CXVIRTUALSCREEN, SM_CYVIRTUALSCREEN, SM_CMONITORS,      SM_SAMEDISPLAYFORMAT};
    for (int index : indexes) {
        SCOPED_TRACE("index " + std::to_string(index));
        EXPECT_EQ(shim_system_metrics(index), GetSystemMetrics(index));
    }
}

// Forwards to the Win32 platform and counts what passes. The handle from
// GetModuleHandleA is handed on with its lowest bit set (module handles are
// aligned), so that the lookups of the multiple-monitor set are told apart
// from those of the entries on the handle from LoadLibraryA.
class CountingPlatform : public MonitorPlatform {
public:
    explicit CountingPlatform(MonitorPlatform& real) : real_(real) {}

    OsVersion get_version() override { return version = real_.get_version(); }
    ModuleHandle load_library(const char* name) override { return real_.load_library(name); }
    ModuleHandle get_module_handle(const char* name) override {
        const ModuleHandle module = real_.get_module_handle(name);
        return module != 0 ? module | 1u : 0;
    }
    ProcAddress get_proc_address(ModuleHandle module, const char* name) override {
        ((module & 1u) != 0 ? set_lookups : lookups).emplace_back(name);
        return real_.get_proc_address(module & ~ModuleHandle{1}, name);
    }
    int get_system_metrics(int index) override { return real_.get_system_metrics(index); }
    int32_t call_enum_display_monitors(ProcAddress function, DeviceContext dc, const ScreenRect* clip,
                                       MonitorEnumProc callback, CallbackData data) override {
        ++enumerations;
        return real_.call_enum_display_monitors(function, dc, clip, callback, data);
    }
    int32_t call_get_monitor_info(ProcAddress function, MonitorHandle monitor, MonitorInfo* info) override {
        ++info_calls;
        return real_.call_get_monitor_info(function, monitor, info);
    }
    int call_get_system_metrics(ProcAddress function, int index) override {
        ++pointer_metric_calls;
        return real_.call_get_system_metrics(function, index);
    }

    OsVersion version;
    std::vector<std::string> lookups;      // on the handle from LoadLibraryA
    std::vector<std::string> set_lookups;  // on the handle from GetModuleHandleA
    int enumerations = 0;
    int info_calls = 0;
    int pointer_metric_calls = 0;

    std::size_t lookups_of(const std::string& name) const {
        return static_cast<std::size_t>(std::count(lookups.begin(), lookups.end(), name));
    }

private:
    MonitorPlatform& real_;
};

TEST(Win32MonitorPlatform, EntriesBindToTheSystemsFunctionsOnce) {
    CountingPlatform platform(win32_monitor_platform());
    MonitorShim shim(platform);
    shim.init_monitor_shim();
    ASSERT_TRUE(platform.version.ok);
    EXPECT_GE((platform.version.major << 16) + platform.version.minor, 0x0004000Au);

    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(shim.monitor_count(), monitor_count());
        ScreenRect rect;
        shim.monitor_rect(rect, 1);
        ScreenRect process_rect;
        monitor_rect(process_rect, 1);
        EXPECT_EQ(corners(rect), corners(process_rect));
    }
    EXPECT_EQ(platform.lookups_of("EnumDisplayMonitors"), 1u);
    EXPECT_EQ(platform.lookups_of("GetMonitorInfoA"), 1u);
    EXPECT_GE(platform.enumerations, 20);
    EXPECT_GE(platform.info_calls, 1);  // the search for the primary reads its information
}

TEST(Win32MonitorPlatform, PrimaryInformationComesThroughTheLookedUpFunction) {
    CountingPlatform platform(win32_monitor_platform());
    MonitorShim shim(platform);
    shim.init_monitor_shim();
    const MonitorHandle primary = shim.monitor_at(0);
    ASSERT_NE(primary, 0u);
    // Wine and Windows both enumerate at least one monitor; find the primary.
    MonitorInfo info;
    for (int32_t position = 0; position < shim.monitor_count(); ++position) {
        info = MonitorInfo{};
        info.size = 40;
        ASSERT_EQ(shim.get_monitor_info_entry(shim.monitor_at(position), &info), 1);
        if ((info.flags & monitorinfo_primary) != 0) break;
    }
    EXPECT_NE(info.flags & monitorinfo_primary, 0u);
    EXPECT_EQ(corners(info.monitor), corners(system_primary_screen()));
}

TEST(Win32MonitorPlatform, MetricsLookUpTheWholeSetOnce) {
    CountingPlatform platform(win32_monitor_platform());
    MonitorShim shim(platform);
    shim.init_monitor_shim();
    EXPECT_EQ(shim.shim_system_metrics(SM_CMONITORS), GetSystemMetrics(SM_CMONITORS));
    EXPECT_EQ(shim.shim_system_metrics(SM_CXSCREEN), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_THAT(platform.set_lookups, ::testing::ElementsAreArray(multi_monitor_names));
    EXPECT_EQ(platform.pointer_metric_calls, 2);
}

}  // namespace
