/*
 * Connects the engine's loading and saving of settings to the current user's registry, through a
 * store built on the stack for the length of each call.
 */
#include "windows/saved_settings.h"

#include <windows.h>

#include "engine/engine_settings_store.h"
#include "windows/registry_store.h"

void load_saved_settings(SaverEngine& engine) {
    Advapi32Registry advapi32;
    Win32RegistryStore registry(advapi32);
    load_engine_settings(engine, registry,
                         ScreenRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
}

void save_saved_settings(SaverEngine& engine) {
    Advapi32Registry advapi32;
    Win32RegistryStore registry(advapi32);
    save_engine_settings(engine, registry);
}
