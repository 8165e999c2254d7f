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

const SettingRow* setting_named(std::string_view name) {
    const auto folded = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (const SettingRow& row : kSettingTable) {
        const std::string_view stored = row.name;
        if (stored.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; same && i < name.size(); ++i) same = folded(name[i]) == stored[i];
        if (same) return &row;
    }
    return nullptr;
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

const char* setting_kind_description(SettingKind kind) {
    switch (kind) {
        case SettingKind::signed_int: return "a whole number from -2147483648 to 2147483647";
        case SettingKind::count: return "a whole number from 0 to 2147483647";
        case SettingKind::colour: return "a colour (#RRGGBB or 0 to 16777215)";
        case SettingKind::real: return "a finite number (decimal, within the range of a double)";
    }
    return "";
}

std::optional<std::string> given_setting_text(const SettingRow& row, std::string_view text) {
    if (row.kind == SettingKind::real) {
        double value = 0.0;
        if (!parse_whole_decimal(text, value)) return std::nullopt;
        // The text itself, which the lenient reading takes whole, to the
        // same double ("%f" would keep six decimals).
        return std::string(text);
    }
    if (row.kind == SettingKind::colour) {
        uint32_t colour = 0;
        if (parse_hash_colour(text, colour)) return std::to_string(colour);
    }
    int64_t value = 0;
    const SettingRange range = option_range(row.kind);
    if (!parse_whole_integer(text, value) || value < range.low || value > range.high) return std::nullopt;
    return std::string(text);
}
