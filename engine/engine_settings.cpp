#include "engine/engine_settings.h"

#include "settings/setting_table.h"
#include "sim/spot_field.h"

SettingSlot engine_setting_slot(EngineSettings& settings, SettingId id) {
    if (setting_row(id).owner != SettingOwner::engine) return {};  // the simulation's
    switch (id) {
        case SettingId::targetfps: return {.integer = &settings.targetfps};
        case SettingId::showfps: return {.integer = &settings.showfps};
        case SettingId::showcpu: return {.integer = &settings.showcpu};
        default: break;  // every row of the engine has its case above (the table's tests hold it)
    }
    return {};
}

void set_engine_setting(EngineSettings& settings, SpotField& field, const char* name, const char* text) {
    // One look at the table and one reading of the text, whichever owns it.
    const SettingRow* row = find_setting(name);
    if (row == nullptr) return;
    const SettingValue value = stored_setting_value(*row, text);
    put_setting_value(value, engine_setting_slot(settings, row->id));  // no slot for the field's
    field.set_value(value);
}

void visit_engine_settings(const EngineSettings& settings, const SpotField& field, SettingVisitor visitor,
                           void* context) {
    EngineSettings copy = settings;
    for (const SettingRow& row : kSettingTable) {
        if (row.owner != SettingOwner::engine) continue;
        visitor(row.name, write_setting_text(row, engine_setting_slot(copy, row.id)).text, context);
    }
    field.visit_settings(visitor, context);
}
