#include "engine/setting_values.h"

SettingValues default_settings(const ScreenRect& area) {
    SettingValues values;
    values.field = area_defaults(area);
    return values;
}

SettingSlot setting_slot(SettingValues& values, SettingId id) {
    switch (id) {
        case SettingId::targetfps: return {.integer = &values.engine.targetfps};
        case SettingId::showfps: return {.integer = &values.engine.showfps};
        case SettingId::showcpu: return {.integer = &values.engine.showcpu};
        case SettingId::dot_num: return {.integer = &values.field.dot_num};
        case SettingId::dot_size: return {.integer = &values.field.dot_size};
        case SettingId::color1: return {.colour = &values.field.color1};
        case SettingId::color2: return {.colour = &values.field.color2};
        case SettingId::radius1: return {.real = &values.field.radius1};
        case SettingId::radius2: return {.real = &values.field.radius2};
        case SettingId::sott: return {.real = &values.field.sott};
        case SettingId::spri: return {.real = &values.field.spri};
        case SettingId::minstartspd: return {.real = &values.field.minstartspd};
        case SettingId::maxstartspd: return {.real = &values.field.maxstartspd};
    }
    return {};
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
