#pragma once
// The monitor shim's services on Windows: kernel32's version and module
// functions and user32's metrics; EnumDisplayMonitors and GetMonitorInfoA are
// only ever called through addresses from GetProcAddress.
#include "windows/monitors/monitor_platform.h"

// The one Win32 platform of the process (init_monitor_shim binds the
// process-wide shim to it).
MonitorPlatform& win32_monitor_platform();
