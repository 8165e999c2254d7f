#include "app/saved_settings.h"

#include <windows.h>

#include "engine/engine_settings_store.h"

void load_saved_settings(SaverEngine& engine) {
    Win32Registry registry;
    load_engine_settings(engine, registry,
                         ScreenRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
}

void save_saved_settings(SaverEngine& engine) {
    Win32Registry registry;
    save_engine_settings(engine, registry);
}
