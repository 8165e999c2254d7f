#pragma once
#include "sim/screen_rect.h"
#include "settings/key_value_store.h"

class SaverEngine;

// An engine's thirteen settings loaded from and saved to the settings key
// of a store (the current user's registry on Windows, the settings file on
// X11, a fake in tests).
void load_engine_settings(SaverEngine& engine, KeyValueStore& store, const ScreenRect& primary_screen);
void save_engine_settings(SaverEngine& engine, KeyValueStore& store);
