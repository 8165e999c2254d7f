#pragma once
#include <string_view>
#include <vector>

#include "engine/engine_settings.h"
#include "settings/setting_table.h"
#include "settings/setting_visitor.h"
#include "sim/screen_rect.h"
#include "sim/sim_params.h"

// The thirteen settings as values of their kinds: the engine's three and
// the simulation's ten. What every shell, pellidrift-sim and the page make
// a field from, and where a setting given as text is read, once, by the
// table's reading for its kind.
struct SettingValues {
    EngineSettings engine;
    SimParams field;
};

// The settings of a new engine whose field fills `area`: the engine's
// construction values and the simulation's defaults for the area. Every
// place that uses or shows the defaults of an area takes them from here.
SettingValues default_settings(const ScreenRect& area);

// Where the values hold one setting: the slot of its kind.
SettingSlot setting_slot(SettingValues& values, SettingId id);

// Stores the value in the setting it is of.
void set_value(SettingValues& values, const SettingValue& value);
// The value the values hold of one setting.
SettingValue setting_value(const SettingValues& values, SettingId id);

// The defaults of an area with the given values over them, in their order
// (a later value of one setting wins).
SettingValues settings_over_defaults(const ScreenRect& area, const std::vector<SettingValue>& given);

// A stored text (the registry, the settings file, localStorage) read as
// the engine reads it: the setting of that exact name, the lenient reading;
// another name changes nothing.
void set_stored_text(SettingValues& values, const char* name, const char* text);

// A value a person gave (an option, a link, the page's panel), read as
// given_setting_value reads it; false, and the values untouched, when the
// text is no value of the setting's kind and range.
bool set_given_text(SettingValues& values, const SettingRow& row, std::string_view text);

// The setting's text in its stored form ("%i", "%u", "%f").
SettingText setting_text(const SettingValues& values, SettingId id);

// Hands every setting to the visitor as (name, text), in the table's order.
void visit_setting_values(const SettingValues& values, SettingVisitor visitor, void* context);
