#pragma once
// The system services the monitor shim needs, named in its own words so that
// the shim's logic builds without platform headers. The Win32 implementation
// forwards to kernel32 and user32; tests use a fake that simulates older and
// newer systems, several monitors and missing exports.
#include <cstdint>

#include "sim/screen_rect.h"

using ModuleHandle = std::uintptr_t;   // HMODULE; 0: no module
using ProcAddress = std::uintptr_t;    // a GetProcAddress answer; 0: not exported
using MonitorHandle = std::uintptr_t;  // HMONITOR; 0: no monitor
using DeviceContext = std::uintptr_t;  // HDC; 0: none
using CallbackData = std::intptr_t;    // LPARAM handed through to an enumeration callback

// A MONITORENUMPROC: (monitor, device context, monitor rectangle or null,
// callback data); nonzero goes on with the enumeration, 0 stops it.
using MonitorEnumProc = int32_t (*)(MonitorHandle monitor, DeviceContext dc, ScreenRect* rect, CallbackData data);

// MONITORINFO, field for field: the size (40) is set before the call.
struct MonitorInfo {
    uint32_t size = 0;
    ScreenRect monitor;
    ScreenRect work;
    uint32_t flags = 0;
};
static_assert(sizeof(MonitorInfo) == 40, "MonitorInfo must keep the MONITORINFO layout");

inline constexpr uint32_t monitorinfo_size = 40;
inline constexpr uint32_t monitorinfo_primary = 1;  // MONITORINFOF_PRIMARY in MonitorInfo::flags

// The GetSystemMetrics indexes the shim knows.
namespace system_metric {
inline constexpr int cx_screen = 0;               // SM_CXSCREEN
inline constexpr int cy_screen = 1;               // SM_CYSCREEN
inline constexpr int x_virtual_screen = 76;       // SM_XVIRTUALSCREEN
inline constexpr int y_virtual_screen = 77;       // SM_YVIRTUALSCREEN
inline constexpr int cx_virtual_screen = 78;      // SM_CXVIRTUALSCREEN
inline constexpr int cy_virtual_screen = 79;      // SM_CYVIRTUALSCREEN
inline constexpr int monitors = 80;               // SM_CMONITORS
inline constexpr int same_display_format = 81;    // SM_SAMEDISPLAYFORMAT
}  // namespace system_metric

struct OsVersion {
    uint32_t major = 0;
    uint32_t minor = 0;
    bool ok = false;  // whether GetVersionExA succeeded
};

class MonitorPlatform {
public:
    virtual ~MonitorPlatform() = default;

    // GetVersionExA on a zeroed OSVERSIONINFOA whose size field is 148.
    virtual OsVersion get_version() = 0;
    virtual ModuleHandle load_library(const char* name) = 0;       // LoadLibraryA
    virtual ModuleHandle get_module_handle(const char* name) = 0;  // GetModuleHandleA
    virtual ProcAddress get_proc_address(ModuleHandle module, const char* name) = 0;
    virtual int get_system_metrics(int index) = 0;

    // Calls an address obtained from get_proc_address as the function of that
    // name: EnumDisplayMonitors, GetMonitorInfoA, GetSystemMetrics.
    virtual int32_t call_enum_display_monitors(ProcAddress function, DeviceContext dc, const ScreenRect* clip,
                                               MonitorEnumProc callback, CallbackData data) = 0;
    virtual int32_t call_get_monitor_info(ProcAddress function, MonitorHandle monitor, MonitorInfo* info) = 0;
    virtual int call_get_system_metrics(ProcAddress function, int index) = 0;
};
