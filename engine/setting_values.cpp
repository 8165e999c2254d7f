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

void set_value(SettingValues& values, const SettingValue& value) {
    put_setting_value(value, setting_slot(values, value.id));
}

SettingValue setting_value(const SettingValues& values, SettingId id) {
    SettingValues copy = values;
    const SettingSlot slot = setting_slot(copy, id);
    SettingValue value{.id = id};
    if (slot.integer != nullptr) value.integer = *slot.integer;
    if (slot.colour != nullptr) value.colour = *slot.colour;
    if (slot.real != nullptr) value.real = *slot.real;
    return value;
}

SettingValues settings_over_defaults(const ScreenRect& area, const std::vector<SettingValue>& given) {
    SettingValues values = default_settings(area);
    for (const SettingValue& value : given) set_value(values, value);
    return values;
}

void set_stored_text(SettingValues& values, const char* name, const char* text) {
    if (const SettingRow* row = find_setting(name)) set_value(values, stored_setting_value(*row, text));
}

bool set_given_text(SettingValues& values, const SettingRow& row, std::string_view text) {
    const std::optional<SettingValue> value = given_setting_value(row, text);
    if (value) set_value(values, *value);
    return value.has_value();
}

SettingText setting_text(const SettingValues& values, SettingId id) {
    return setting_value_text(setting_value(values, id));
}

void visit_setting_values(const SettingValues& values, SettingVisitor visitor, void* context) {
    for (const SettingRow& row : kSettingTable) visitor(row.name, setting_text(values, row.id).text, context);
}
