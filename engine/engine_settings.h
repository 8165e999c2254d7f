#pragma once
#include <cstdint>

#include "settings/setting_visitor.h"

class SpotField;

// The engine's own three display settings.
struct EngineSettings {
    int32_t targetfps = 60;  // frame rate the render thread paces toward
    int32_t showfps = 0;     // nonzero: frame rate in the overlay
    int32_t showcpu = 0;     // nonzero: load estimate in the overlay
};

// Sets the engine's setting of that exact name; any other name goes to the
// field, which ignores names it does not know.
void set_engine_setting(EngineSettings& settings, SpotField& field, const char* name, const char* text);

// Hands "targetfps", "showfps", "showcpu" ("%i") and then the field's ten
// settings to the visitor.
void visit_engine_settings(const EngineSettings& settings, const SpotField& field, SettingVisitor visitor,
                           void* context);
