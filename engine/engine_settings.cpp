#include "engine/engine_settings.h"

#include <cstring>

#include "settings/setting_text.h"
#include "sim/spot_field.h"

namespace {

struct EngineSlot {
    const char* name;
    int32_t EngineSettings::*field;
};

constexpr EngineSlot kEngineSlots[] = {
    {"targetfps", &EngineSettings::targetfps},
    {"showfps", &EngineSettings::showfps},
    {"showcpu", &EngineSettings::showcpu},
};

}  // namespace

void set_engine_setting(EngineSettings& settings, SpotField& field, const char* name, const char* text) {
    if (name == nullptr) return;
    for (const EngineSlot& slot : kEngineSlots) {
        if (std::strcmp(name, slot.name) == 0) {
            settings.*slot.field = parse_setting_int(text);
            return;
        }
    }
    field.set_setting(name, text);
}

void visit_engine_settings(const EngineSettings& settings, const SpotField& field, SettingVisitor visitor,
                           void* context) {
    for (const EngineSlot& slot : kEngineSlots) {
        const SettingText text = format_setting_signed(settings.*slot.field);
        visitor(slot.name, text.text, context);
    }
    field.visit_settings(visitor, context);
}
