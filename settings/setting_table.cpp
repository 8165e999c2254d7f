#include "settings/setting_table.h"

#include <cstring>

const SettingRow* find_setting(const char* name) {
    if (name == nullptr) return nullptr;
    for (const SettingRow& row : kSettingTable)
        if (std::strcmp(name, row.name) == 0) return &row;
    return nullptr;
}

const SettingRow* find_setting(const char* name, SettingOwner owner) {
    const SettingRow* row = find_setting(name);
    return row != nullptr && row->owner == owner ? row : nullptr;
}

SettingRange option_range(SettingKind kind) {
    switch (kind) {
        case SettingKind::signed_int: return {INT32_MIN, INT32_MAX};
        case SettingKind::count: return {0, INT32_MAX};
        case SettingKind::colour: return {0, 0xFFFFFF};
        case SettingKind::real: break;
    }
    return {0, 0};
}

void read_setting_text(const SettingRow& row, const SettingSlot& slot, const char* text) {
    switch (row.kind) {
        case SettingKind::signed_int:
        case SettingKind::count: *slot.integer = parse_setting_int(text); return;
        case SettingKind::colour: *slot.colour = static_cast<uint32_t>(parse_setting_int(text)); return;
        case SettingKind::real: *slot.real = parse_setting_double(text); return;
    }
}

SettingText write_setting_text(const SettingRow& row, const SettingSlot& slot) {
    switch (row.kind) {
        case SettingKind::signed_int: return format_setting_signed(*slot.integer);
        case SettingKind::count: return format_setting_unsigned(static_cast<uint32_t>(*slot.integer));
        case SettingKind::colour: return format_setting_unsigned(*slot.colour);
        case SettingKind::real: break;
    }
    return format_setting_double(*slot.real);
}
