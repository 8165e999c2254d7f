#pragma once
#include "platform/screen_rect.h"
#include "settings/registry.h"

class SaverEngine;

// An engine's thirteen settings loaded from and saved to the settings key
// of a registry (the current user's on Windows, a fake one in tests).
void load_engine_settings(SaverEngine& engine, RegistryApi& registry, const ScreenRect& primary_screen);
void save_engine_settings(SaverEngine& engine, RegistryApi& registry);
