#include "engine/setting_values.h"

#include "sim/spot_field.h"

SettingValues default_settings(const ScreenRect& area) {
    SettingValues values;
    values.field = area_defaults(area);
    return values;
}

SettingSlot setting_slot(SettingValues& values, SettingId id) {
    return setting_row(id).owner == SettingOwner::engine ? engine_setting_slot(values.engine, id)
                                                         : sim_param_slot(values.field, id);
}

void set_stored_text(SettingValues& values, const char* name, const char* text) {
    if (const SettingRow* row = find_setting(name)) read_setting_text(*row, setting_slot(values, row->id), text);
}

bool set_given_text(SettingValues& values, const SettingRow& row, std::string_view text) {
    return read_given_setting(row, setting_slot(values, row.id), text);
}

SettingText setting_text(const SettingValues& values, SettingId id) {
    SettingValues copy = values;
    return write_setting_text(setting_row(id), setting_slot(copy, id));
}

void visit_setting_values(const SettingValues& values, SettingVisitor visitor, void* context) {
    for (const SettingRow& row : kSettingTable) visitor(row.name, setting_text(values, row.id).text, context);
}
