// The one shim of the process, reached through the plain functions the rest
// of the program calls.
#include <optional>

#include "windows/monitors/monitor_shim.h"

namespace {

// The system before the shim is bound: no version, no user32, metrics 0.
class NoSystem final : public MonitorPlatform {
public:
    // ok stays false, so the shim takes the version as 0.0 and enumerates a single monitor.
    OsVersion get_version() override { return {}; }
    ModuleHandle load_library(const char*) override { return 0; }
    ModuleHandle get_module_handle(const char*) override { return 0; }
    ProcAddress get_proc_address(ModuleHandle, const char*) override { return 0; }
    int get_system_metrics(int) override { return 0; }
    // The shim calls only addresses it has found, and get_proc_address finds none here.
    int32_t call_enum_display_monitors(ProcAddress, DeviceContext, const ScreenRect*, MonitorEnumProc,
                                       CallbackData) override {
        return 0;
    }
    int32_t call_get_monitor_info(ProcAddress, MonitorHandle, MonitorInfo*) override { return 0; }
    int call_get_system_metrics(ProcAddress, int) override { return 0; }
};

NoSystem& no_system() {
    // Built on first use, so it is ready even for a caller that runs during static initialisation.
    static NoSystem system;
    return system;
}

std::optional<MonitorShim>& process_shim_slot() {
    static std::optional<MonitorShim> shim;
    return shim;
}

MonitorShim& process_shim() {
    std::optional<MonitorShim>& slot = process_shim_slot();
    // A call made before any installation still gets an answer: monitor_count gives 1 and
    // monitor_rect gives an empty rectangle at 0, 0.
    if (!slot) slot.emplace(no_system());
    return *slot;
}

}  // namespace

void install_monitor_shim(MonitorPlatform* platform) {
    std::optional<MonitorShim>& slot = process_shim_slot();
    slot.reset();
    // The shim holds a reference and cannot be reassigned, so it is built anew. Its entries are
    // back at their resolvers, and no address from the former platform survives.
    slot.emplace(platform != nullptr ? *platform : no_system());
    // Done before the shim is used, so that its first enumeration sees the real version.
    slot->init_monitor_shim();
}

int32_t monitor_count() {
    return process_shim().monitor_count();
}

void monitor_rect(ScreenRect& out, int32_t position) {
    process_shim().monitor_rect(out, position);
}

int shim_system_metrics(int index) {
    return process_shim().shim_system_metrics(index);
}
