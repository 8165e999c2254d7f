#pragma once
#include "sim/screen_rect.h"
#include "settings/settings_place.h"

class SaverEngine;

// An engine's thirteen settings loaded from and saved to a settings place
// (the current user's registry on Windows, the settings file on X11, the
// page's storage in the browser, a fake in tests). A first run gives the
// engine the defaults for `primary_screen`.
void load_engine_settings(SaverEngine& engine, SettingsPlace& place, const ScreenRect& primary_screen);
void save_engine_settings(SaverEngine& engine, SettingsPlace& place);
