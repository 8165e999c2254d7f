#pragma once
// How many monitors there are and where each one is. The multiple-monitor
// functions of user32 are reached only through addresses looked up at run
// time, on first use, so the program also starts on systems that lack them;
// there (before version 4.10) every answer is that of a single monitor.
#include <cstdint>

#include "windows/monitors/monitor_platform.h"
#include "sim/screen_rect.h"

// The shim's state over one platform. The program uses one, process-wide,
// through the functions below; tests make their own over a fake platform.
class MonitorShim {
public:
    explicit MonitorShim(MonitorPlatform& platform) : platform_(platform) {}
    MonitorShim(const MonitorShim&) = delete;
    MonitorShim& operator=(const MonitorShim&) = delete;

    // Reads the system's version and loads user32 for the life of the process.
    // Until then the shim answers as on an older system.
    void init_monitor_shim();

    // Monitors the enumeration reports; 1 on an older system.
    int32_t monitor_count();

    // The handle of the monitor at that position of the enumeration; 0 when
    // there is none, and always 0 on an older system.
    MonitorHandle monitor_at(int32_t position);

    // Position 0 is the primary screen, (0, 0, width, height), without asking
    // the enumeration; positions 1 and up are the other monitors in
    // enumeration order, in virtual-screen coordinates. A position without a
    // monitor, or a monitor whose information cannot be read, gives the
    // primary screen.
    void monitor_rect(ScreenRect& out, int32_t position);

    // GetSystemMetrics, with single-monitor answers for the virtual-screen and
    // monitor-count indexes when the multiple-monitor set is incomplete.
    int shim_system_metrics(int index);

    // Looks up the seven multiple-monitor names once; true when all exist.
    bool bind_monitor_functions();

    // Called exactly like EnumDisplayMonitors and GetMonitorInfoA. Each starts
    // at a resolver that binds it on its first call.
    int32_t enum_display_monitors_entry(DeviceContext dc, const ScreenRect* clip, MonitorEnumProc callback,
                                        CallbackData data) {
        return (this->*enum_display_monitors_)(dc, clip, callback, data);
    }
    int32_t get_monitor_info_entry(MonitorHandle monitor, MonitorInfo* info) {
        return (this->*get_monitor_info_)(monitor, info);
    }

    // The EnumDisplayMonitors of a single-monitor system: one callback with
    // monitor 0, device context 0, no rectangle; always TRUE.
    static int32_t enum_single_monitor(DeviceContext dc, const ScreenRect* clip, MonitorEnumProc callback,
                                       CallbackData data);

private:
    using EnumEntry = int32_t (MonitorShim::*)(DeviceContext, const ScreenRect*, MonitorEnumProc, CallbackData);
    using InfoEntry = int32_t (MonitorShim::*)(MonitorHandle, MonitorInfo*);

    bool new_system() const;
    ProcAddress look_up(const char* name);
    void bind_get_monitor_info();
    int32_t primary_enumeration_position();

    int32_t resolve_enum_display_monitors(DeviceContext dc, const ScreenRect* clip, MonitorEnumProc callback,
                                          CallbackData data);
    int32_t single_monitor_enumeration(DeviceContext dc, const ScreenRect* clip, MonitorEnumProc callback,
                                       CallbackData data);
    int32_t system_enum_display_monitors(DeviceContext dc, const ScreenRect* clip, MonitorEnumProc callback,
                                         CallbackData data);
    int32_t resolve_get_monitor_info(MonitorHandle monitor, MonitorInfo* info);
    int32_t system_get_monitor_info(MonitorHandle monitor, MonitorInfo* info);
    int32_t no_monitor_info(MonitorHandle monitor, MonitorInfo* info);

    MonitorPlatform& platform_;
    uint32_t major_version_ = 0;
    uint32_t minor_version_ = 0;
    ModuleHandle user32_ = 0;

    EnumEntry enum_display_monitors_ = &MonitorShim::resolve_enum_display_monitors;
    InfoEntry get_monitor_info_ = &MonitorShim::resolve_get_monitor_info;
    ProcAddress enum_display_monitors_address_ = 0;
    ProcAddress get_monitor_info_address_ = 0;

    // The all-or-nothing lookup, in the order of multi_monitor_names.
    bool lookup_done_ = false;
    ProcAddress multi_monitor_functions_[7] = {};
};

// The seven names of the all-or-nothing lookup, in lookup order.
inline constexpr const char* multi_monitor_names[7] = {
    "GetSystemMetrics", "MonitorFromWindow",   "MonitorFromRect",     "MonitorFromPoint",
    "EnumDisplayMonitors", "GetMonitorInfoA", "EnumDisplayDevicesA",
};

// The process-wide shim, used on the main thread only.
//
// Binds it to the system's kernel32 and user32 (Windows build only); called
// once, first thing at start-up.
void init_monitor_shim();
int32_t monitor_count();
void monitor_rect(ScreenRect& out, int32_t position);
int shim_system_metrics(int index);

// Replaces the process-wide shim with a new one over this platform and
// initialises it (init_monitor_shim does this with the Win32 platform). The
// platform must outlive its use; nullptr returns to a shim over no system,
// which answers as an older system whose metrics are all 0.
void install_monitor_shim(MonitorPlatform* platform);
