#pragma once
// A user32 and kernel32 in miniature for the monitor shim: any version, any
// monitors in any enumeration order, exports that can be missing, monitor
// information that can fail. Records every call, and every call the shim must
// never make (an address that is not the named function, a null address, a
// module other than user32) as a fault.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "windows/monitors/monitor_platform.h"
#include "sim/screen_rect.h"

namespace pd_test {

inline std::array<int32_t, 4> corners(const ScreenRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

class FakeMonitorPlatform : public MonitorPlatform {
public:
    struct Monitor {
        ScreenRect rect;
        bool primary = false;
        bool info_fails = false;  // GetMonitorInfoA answers 0 for this monitor
    };

    // LoadLibraryA and GetModuleHandleA give different handles of the one
    // user32 (a system may give the same), so that the lookups of the two
    // entries and those of the multiple-monitor set can be told apart.
    static constexpr ModuleHandle user32_loaded = 0x77D40000u;
    static constexpr ModuleHandle user32_module = 0x77D50000u;

    // Everything this user32 can export, each at an address of its own.
    static constexpr std::array<const char*, 8> user32_exports = {
        "GetSystemMetrics",    "MonitorFromWindow", "MonitorFromRect",     "MonitorFromPoint",
        "EnumDisplayMonitors", "GetMonitorInfoA",   "EnumDisplayDevicesA", "MessageBoxA",
    };

    static ProcAddress address_of(const std::string& name) {
        for (std::size_t i = 0; i < user32_exports.size(); ++i)
            if (name == user32_exports[i]) return 0x77D41000u + 0x10u * i;
        return 0;
    }

    static MonitorHandle handle_of(std::size_t position) { return 0x00010001u + 0x100u * position; }

    // --- configuration
    OsVersion version{5, 0, true};
    bool has_user32 = true;           // LoadLibraryA and GetModuleHandleA find it
    std::set<std::string> missing;    // names this user32 does not export
    std::vector<Monitor> monitors;    // in enumeration order
    std::map<int, int> metrics;       // GetSystemMetrics answers by index

    // --- records
    int version_queries = 0;
    std::vector<std::string> loaded;          // LoadLibraryA names
    std::vector<std::string> module_queries;  // GetModuleHandleA names
    std::vector<std::string> lookups;         // GetProcAddress names on the loaded user32, in order
    std::vector<std::string> set_lookups;     // GetProcAddress names on GetModuleHandleA's user32
    int enumerations = 0;                     // EnumDisplayMonitors calls
    std::vector<uint32_t> info_sizes;         // cbSize of every GetMonitorInfoA call
    int direct_metric_calls = 0;              // GetSystemMetrics called directly
    int pointer_metric_calls = 0;             // GetSystemMetrics through its looked-up address
    std::vector<std::string> faults;

    std::size_t lookups_of(const std::string& name) const {
        return static_cast<std::size_t>(std::count(lookups.begin(), lookups.end(), name));
    }

    // --- MonitorPlatform
    OsVersion get_version() override {
        ++version_queries;
        return version;
    }

    ModuleHandle load_library(const char* name) override {
        loaded.emplace_back(name);
        return has_user32 && std::string(name) == "user32.dll" ? user32_loaded : 0;
    }

    ModuleHandle get_module_handle(const char* name) override {
        module_queries.emplace_back(name);
        return has_user32 && std::string(name) == "USER32" ? user32_module : 0;
    }

    ProcAddress get_proc_address(ModuleHandle module, const char* name) override {
        if (module == user32_loaded) {
            lookups.emplace_back(name);
        } else if (module == user32_module) {
            set_lookups.emplace_back(name);
        } else {
            faults.push_back(std::string("GetProcAddress(") + name + ") on a module other than user32");
            return 0;
        }
        return missing.count(name) != 0 ? 0 : address_of(name);
    }

    int get_system_metrics(int index) override {
        ++direct_metric_calls;
        return metric(index);
    }

    int32_t call_enum_display_monitors(ProcAddress function, DeviceContext dc, const ScreenRect* clip,
                                       MonitorEnumProc callback, CallbackData data) override {
        if (!called_as(function, "EnumDisplayMonitors")) return 0;
        ++enumerations;
        if (dc != 0 || clip != nullptr) faults.push_back("EnumDisplayMonitors with a device context or clip");
        for (std::size_t i = 0; i < monitors.size(); ++i) {
            ScreenRect rect = monitors[i].rect;
            if (callback(handle_of(i), 0, &rect, data) == 0) break;
        }
        return 1;
    }

    int32_t call_get_monitor_info(ProcAddress function, MonitorHandle monitor, MonitorInfo* info) override {
        if (!called_as(function, "GetMonitorInfoA")) return 0;
        info_sizes.push_back(info->size);
        for (std::size_t i = 0; i < monitors.size(); ++i) {
            if (handle_of(i) != monitor) continue;
            if (monitors[i].info_fails) {
                // What a failed call leaves behind is not defined: make it
                // visibly wrong.
                info->monitor = ScreenRect{-7777, -7777, -7777, -7777};
                return 0;
            }
            info->monitor = monitors[i].rect;
            info->work = monitors[i].rect;
            info->flags = monitors[i].primary ? monitorinfo_primary : 0;
            return 1;
        }
        faults.push_back("GetMonitorInfoA for a handle the enumeration never gave: " + std::to_string(monitor));
        return 0;
    }

    int call_get_system_metrics(ProcAddress function, int index) override {
        if (!called_as(function, "GetSystemMetrics")) return 0;
        ++pointer_metric_calls;
        return metric(index);
    }

private:
    bool called_as(ProcAddress function, const char* name) {
        if (function != 0 && function == address_of(name) && missing.count(name) == 0) return true;
        faults.push_back("address " + std::to_string(function) + " called as " + name);
        return false;
    }

    int metric(int index) {
        const auto found = metrics.find(index);
        if (found != metrics.end()) return found->second;
        faults.push_back("GetSystemMetrics(" + std::to_string(index) + ") not set up");
        return 0;
    }
};

}  // namespace pd_test
