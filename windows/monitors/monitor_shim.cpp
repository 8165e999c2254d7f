/*
 * Answers how many monitors there are and where they lie, whether or not the system has the
 * multiple-monitor functions. Enumeration and monitor information go through two member-function
 * pointers that start at resolvers, which bind them to the system's function or to a fallback.
 * Counting, finding by position and finding the primary share that enumeration, each with a
 * callback whose state travels in the callback data. Metrics rest on a separate lookup that
 * ignores the version. init_monitor_shim has to run before the first enumeration, because a
 * pointer once settled on the single-monitor fallback stays there.
 */
#include "windows/monitors/monitor_shim.h"

namespace {

// Systems from version 4.10 on have the multiple-monitor functions.
constexpr uint32_t first_multi_monitor_version = 0x0004000Au;

// These index multi_monitor_functions_ and so must follow the order of multi_monitor_names.
constexpr int lookup_get_system_metrics = 0;
constexpr int lookup_get_monitor_info = 5;

int32_t count_monitor(MonitorHandle, DeviceContext, ScreenRect*, CallbackData data) {
    ++*reinterpret_cast<int32_t*>(data);
    return 1;
}

// The position sought and the count of monitors passed so far; monitor stays 0 when the
// enumeration ends without a match.
struct Finder {
    MonitorHandle monitor = 0;
    int32_t passed = 0;
    int32_t wanted = 0;
};

int32_t find_monitor(MonitorHandle monitor, DeviceContext, ScreenRect*, CallbackData data) {
    Finder& finder = *reinterpret_cast<Finder*>(data);
    // Compared before counting, so positions start at 0 and a negative one never matches.
    if (finder.passed == finder.wanted) {
        finder.monitor = monitor;
        return 0;
    }
    ++finder.passed;
    return 1;
}

struct PrimarySearch {
    MonitorShim* shim = nullptr;
    int32_t passed = 0;
    // -1 means no primary was found; being below every valid position, it makes monitor_rect leave
    // positions as they are.
    int32_t found = -1;
};

int32_t find_primary(MonitorHandle monitor, DeviceContext, ScreenRect*, CallbackData data) {
    PrimarySearch& search = *reinterpret_cast<PrimarySearch*>(data);
    // The single-monitor enumeration passes handle 0, which has no information to ask for but
    // still counts as a place.
    if (monitor != 0) {
        MonitorInfo info;
        info.size = monitorinfo_size;
        if (search.shim->get_monitor_info_entry(monitor, &info) != 0 && (info.flags & monitorinfo_primary) != 0) {
            search.found = search.passed;
            return 0;
        }
    }
    ++search.passed;
    return 1;
}

}  // namespace

void MonitorShim::init_monitor_shim() {
    // A failed version query leaves 0.0, which counts as an older system.
    const OsVersion version = platform_.get_version();
    major_version_ = version.ok ? version.major : 0;
    minor_version_ = version.ok ? version.minor : 0;
    user32_ = platform_.load_library("user32.dll");
}

bool MonitorShim::new_system() const {
    // The major version fills the high half, so the comparison orders by major first: 4.10 gives
    // 0x0004000A and passes, 4.0 gives 0x00040000 and does not, 5.0 gives 0x00050000 and passes.
    const uint32_t version = (major_version_ << 16) + minor_version_;
    return version >= first_multi_monitor_version;
}

ProcAddress MonitorShim::look_up(const char* name) {
    // Without user32 nothing is exported; never ask GetProcAddress about a
    // null module, which would search the executable instead.
    return user32_ != 0 ? platform_.get_proc_address(user32_, name) : 0;
}

int32_t MonitorShim::enum_single_monitor(DeviceContext, const ScreenRect*, MonitorEnumProc callback,
                                         CallbackData data) {
    // The callback's answer is ignored, as there is no second monitor to stop before.
    callback(0, 0, nullptr, data);
    return 1;
}

int32_t MonitorShim::single_monitor_enumeration(DeviceContext dc, const ScreenRect* clip, MonitorEnumProc callback,
                                                CallbackData data) {
    return enum_single_monitor(dc, clip, callback, data);
}

int32_t MonitorShim::resolve_enum_display_monitors(DeviceContext dc, const ScreenRect* clip,
                                                   MonitorEnumProc callback, CallbackData data) {
    if (new_system()) {
        // Monitors are only useful together with their information, so a
        // user32 that lacks either function is treated as a single monitor:
        // the enumeration never hands out handles nobody can ask about.
        const ProcAddress address = look_up("EnumDisplayMonitors");
        // An earlier information call may have bound that pointer already, to the system's
        // function or to no_monitor_info; only an untouched resolver needs the lookup here.
        if (address != 0 && get_monitor_info_ == &MonitorShim::resolve_get_monitor_info) bind_get_monitor_info();
        if (address != 0 && get_monitor_info_address_ != 0) {
            enum_display_monitors_address_ = address;
            enum_display_monitors_ = &MonitorShim::system_enum_display_monitors;
            return system_enum_display_monitors(dc, clip, callback, data);
        }
    }
    // Later enumerations come straight to the fallback, without another version check or lookup.
    enum_display_monitors_ = &MonitorShim::single_monitor_enumeration;
    return enum_single_monitor(dc, clip, callback, data);
}

int32_t MonitorShim::system_enum_display_monitors(DeviceContext dc, const ScreenRect* clip,
                                                  MonitorEnumProc callback, CallbackData data) {
    return platform_.call_enum_display_monitors(enum_display_monitors_address_, dc, clip, callback, data);
}

void MonitorShim::bind_get_monitor_info() {
    const ProcAddress address = look_up("GetMonitorInfoA");
    if (address != 0) {
        get_monitor_info_address_ = address;
        get_monitor_info_ = &MonitorShim::system_get_monitor_info;
    } else {
        get_monitor_info_ = &MonitorShim::no_monitor_info;
    }
}

int32_t MonitorShim::resolve_get_monitor_info(MonitorHandle monitor, MonitorInfo* info) {
    // An older system stays at the resolver and fails every call, leaving the
    // information untouched.
    if (!new_system()) return 0;
    bind_get_monitor_info();
    // The binding has replaced the pointer in either case, so this call reaches the chosen
    // function and not the resolver again.
    return get_monitor_info_entry(monitor, info);
}

int32_t MonitorShim::system_get_monitor_info(MonitorHandle monitor, MonitorInfo* info) {
    return platform_.call_get_monitor_info(get_monitor_info_address_, monitor, info);
}

int32_t MonitorShim::no_monitor_info(MonitorHandle, MonitorInfo*) {
    return 0;
}

int32_t MonitorShim::monitor_count() {
    int32_t count = 0;
    enum_display_monitors_entry(0, nullptr, count_monitor, reinterpret_cast<CallbackData>(&count));
    return count;
}

MonitorHandle MonitorShim::monitor_at(int32_t position) {
    Finder finder;
    finder.wanted = position;
    enum_display_monitors_entry(0, nullptr, find_monitor, reinterpret_cast<CallbackData>(&finder));
    return finder.monitor;
}

int32_t MonitorShim::primary_enumeration_position() {
    PrimarySearch search;
    search.shim = this;
    enum_display_monitors_entry(0, nullptr, find_primary, reinterpret_cast<CallbackData>(&search));
    return search.found;
}

void MonitorShim::monitor_rect(ScreenRect& out, int32_t position) {
    if (position != 0) {
        // Positions 1 and up are the monitors other than the primary, in
        // enumeration order: where the system enumerates the primary later
        // than first, the monitors before it move up one place, so that every
        // other monitor has a position and the primary has none but 0.
        int32_t enumerated = position;
        // With the primary second of three (place 1), position 1 becomes place 0 and position 2
        // stays at place 2. With the primary first (place 0), nothing moves.
        if (position > 0 && primary_enumeration_position() >= position) enumerated = position - 1;
        const MonitorHandle monitor = monitor_at(enumerated);
        if (monitor != 0) {
            MonitorInfo info;
            info.size = monitorinfo_size;
            if (get_monitor_info_entry(monitor, &info) != 0) {
                out = info.monitor;
                return;
            }
        }
    }
    // Reached for position 0, a position without a monitor, or information that could not be read.
    // The primary screen's corner is the origin, so its width and height serve as right and
    // bottom.
    out.left = 0;
    out.top = 0;
    out.right = shim_system_metrics(system_metric::cx_screen);
    out.bottom = shim_system_metrics(system_metric::cy_screen);
}

bool MonitorShim::bind_monitor_functions() {
    // A failed lookup clears the whole table, so this one entry tells whether all seven were
    // found.
    if (lookup_done_) return multi_monitor_functions_[lookup_get_monitor_info] != 0;
    bool all_found = false;
    // Asks for the user32 already in the process, so this works even before init_monitor_shim has
    // loaded it.
    const ModuleHandle user32 = platform_.get_module_handle("USER32");
    if (user32 != 0) {
        all_found = true;
        for (int i = 0; i < 7 && all_found; ++i) {
            multi_monitor_functions_[i] = platform_.get_proc_address(user32, multi_monitor_names[i]);
            all_found = multi_monitor_functions_[i] != 0;
        }
    }
    // The search stops at the first missing name; clearing the addresses found before it keeps a
    // partial set from being taken for a complete one.
    if (!all_found) {
        for (ProcAddress& function : multi_monitor_functions_) function = 0;
    }
    lookup_done_ = true;
    return all_found;
}

int MonitorShim::shim_system_metrics(int index) {
    if (bind_monitor_functions())
        return platform_.call_get_system_metrics(multi_monitor_functions_[lookup_get_system_metrics], index);
    // With one monitor the virtual screen is the primary screen: its origin is 0, its size is the
    // screen's, and there is one monitor, which shares its own display format.
    switch (index) {
        case system_metric::x_virtual_screen:
        case system_metric::y_virtual_screen:
            return 0;
        case system_metric::cx_virtual_screen:
            return platform_.get_system_metrics(system_metric::cx_screen);
        case system_metric::cy_virtual_screen:
            return platform_.get_system_metrics(system_metric::cy_screen);
        case system_metric::monitors:
        case system_metric::same_display_format:
            return 1;
        default:
            return platform_.get_system_metrics(index);
    }
}
