/*
 * Backs the MonitorPlatform interface with Win32, converting handles, rectangles and results
 * between the portable types and the system's own. A caller first gets a function's address
 * through get_proc_address and then hands it to the matching call_ method, which casts it back to
 * the function's real shape. Enumeration needs a second step, because the system calls back with
 * its own types: a relay function converts them and passes them on. A single object serves the
 * whole process, and init_monitor_shim installs it in the shim.
 */
#include "windows/monitors/win32_monitor_platform.h"

#include <windows.h>

#include "windows/monitors/monitor_shim.h"

namespace {

// The shapes of the functions reached through GetProcAddress; nothing here
// names EnumDisplayMonitors or GetMonitorInfoA, so the executable does not
// import them and still loads where user32 lacks them.
using EnumDisplayMonitorsFunction = BOOL(WINAPI*)(HDC, LPCRECT, MONITORENUMPROC, LPARAM);
using GetMonitorInfoFunction = BOOL(WINAPI*)(HMONITOR, LPMONITORINFO);
using GetSystemMetricsFunction = int(WINAPI*)(int);

// GetVersionExA tells this structure from its longer form by the size field, so the size must be
// exactly this.
static_assert(sizeof(OSVERSIONINFOA) == 148, "OSVERSIONINFOA is 148 bytes");
static_assert(sizeof(MONITORINFO) == sizeof(MonitorInfo), "MonitorInfo mirrors MONITORINFO");

ScreenRect to_screen_rect(const RECT& rect) {
    ScreenRect out;
    out.left = rect.left;
    out.top = rect.top;
    out.right = rect.right;
    out.bottom = rect.bottom;
    return out;
}

// Carries the portable callback through the system's enumeration.
struct EnumRelay {
    MonitorEnumProc callback;
    CallbackData data;
};

// The LPARAM is the address of the EnumRelay in call_enum_display_monitors. A null rectangle is
// passed on as null, and a zero from the portable callback becomes FALSE, which stops the
// enumeration.
BOOL CALLBACK relay_monitor(HMONITOR monitor, HDC dc, LPRECT rect, LPARAM data) {
    const EnumRelay& relay = *reinterpret_cast<const EnumRelay*>(data);
    ScreenRect monitor_rect;
    if (rect != nullptr) monitor_rect = to_screen_rect(*rect);
    const int32_t go_on = relay.callback(reinterpret_cast<MonitorHandle>(monitor), reinterpret_cast<DeviceContext>(dc),
                                         rect != nullptr ? &monitor_rect : nullptr, relay.data);
    return go_on != 0 ? TRUE : FALSE;
}

class Win32MonitorPlatform final : public MonitorPlatform {
public:
    OsVersion get_version() override {
        OSVERSIONINFOA info;
        ZeroMemory(&info, sizeof(info));
        // GetVersionExA fails unless the size is set before the call.
        info.dwOSVersionInfoSize = sizeof(info);
        OsVersion version;
        version.ok = GetVersionExA(&info) != 0;
        // The numbers are copied whether or not the call succeeded, so ok must be looked at first.
        version.major = info.dwMajorVersion;
        version.minor = info.dwMinorVersion;
        return version;
    }

    ModuleHandle load_library(const char* name) override {
        return reinterpret_cast<ModuleHandle>(LoadLibraryA(name));
    }

    ModuleHandle get_module_handle(const char* name) override {
        return reinterpret_cast<ModuleHandle>(GetModuleHandleA(name));
    }

    ProcAddress get_proc_address(ModuleHandle module, const char* name) override {
        return reinterpret_cast<ProcAddress>(GetProcAddress(reinterpret_cast<HMODULE>(module), name));
    }

    int get_system_metrics(int index) override { return GetSystemMetrics(index); }

    int32_t call_enum_display_monitors(ProcAddress function, DeviceContext dc, const ScreenRect* clip,
                                       MonitorEnumProc callback, CallbackData data) override {
        RECT clip_rect;
        // Without a clip the rectangle stays unset, which is harmless because null is then passed
        // in its place.
        if (clip != nullptr) {
            clip_rect.left = clip->left;
            clip_rect.top = clip->top;
            clip_rect.right = clip->right;
            clip_rect.bottom = clip->bottom;
        }
        // The relay can live on the stack because EnumDisplayMonitors makes its callbacks before
        // it returns.
        EnumRelay relay{callback, data};
        const auto enum_display_monitors = reinterpret_cast<EnumDisplayMonitorsFunction>(function);
        return enum_display_monitors(reinterpret_cast<HDC>(dc), clip != nullptr ? &clip_rect : nullptr, relay_monitor,
                                     reinterpret_cast<LPARAM>(&relay));
    }

    int32_t call_get_monitor_info(ProcAddress function, MonitorHandle monitor, MonitorInfo* info) override {
        MONITORINFO system_info;
        ZeroMemory(&system_info, sizeof(system_info));
        // The system fills its own structure, of its own size, whatever
        // the caller's size field says; only a successful call is copied.
        system_info.cbSize = sizeof(system_info);
        const auto get_monitor_info = reinterpret_cast<GetMonitorInfoFunction>(function);
        const BOOL ok = get_monitor_info(reinterpret_cast<HMONITOR>(monitor), &system_info);
        // After a failure *info keeps what it held, and the zero result is the only sign.
        if (ok) {
            info->monitor = to_screen_rect(system_info.rcMonitor);
            info->work = to_screen_rect(system_info.rcWork);
            info->flags = system_info.dwFlags;
        }
        return ok;
    }

    // Goes through the given address, unlike get_system_metrics, which uses the linked function.
    // The cast checks nothing, so the address must be that of a function with this shape.
    int call_get_system_metrics(ProcAddress function, int index) override {
        return reinterpret_cast<GetSystemMetricsFunction>(function)(index);
    }
};

}  // namespace

MonitorPlatform& win32_monitor_platform() {
    // Built on the first call and kept until the process ends, so the address given to the shim
    // stays valid.
    static Win32MonitorPlatform platform;
    return platform;
}

void init_monitor_shim() {
    install_monitor_shim(&win32_monitor_platform());
}
