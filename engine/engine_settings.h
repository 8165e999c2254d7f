#pragma once
#include <cstdint>

#include "settings/setting_table.h"
#include "settings/setting_visitor.h"

class SpotField;

// The engine's own three display settings, at their construction values.
struct EngineSettings {
    int32_t targetfps = setting_row(SettingId::targetfps).construction_value;  // the render thread paces toward it
    int32_t showfps = setting_row(SettingId::showfps).construction_value;      // nonzero: frame rate in the overlay
    int32_t showcpu = setting_row(SettingId::showcpu).construction_value;      // nonzero: load estimate in the overlay
};

// Where the engine holds one of its own three settings; no slot for the
// simulation's.
SettingSlot engine_setting_slot(EngineSettings& settings, SettingId id);

// Sets the engine's setting of that exact name, or the field's; any other
// name changes nothing.
void set_engine_setting(EngineSettings& settings, SpotField& field, const char* name, const char* text);

// Hands "targetfps", "showfps", "showcpu" ("%i") and then the field's ten
// settings to the visitor.
void visit_engine_settings(const EngineSettings& settings, const SpotField& field, SettingVisitor visitor,
                           void* context);
