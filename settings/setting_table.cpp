/*
 * Finds rows of the settings table and converts setting values between text and typed form, the
 * row's kind choosing the form throughout. Text comes in by two ways: stored_setting_value gives a
 * value for any text, while given_setting_value refuses what is malformed or out of range. On the
 * way out both a SettingValue and an owner's slot go through write_setting_text, so they print
 * alike.
 */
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
    // Stored names are unique in the table, so checking the owner after the lookup cannot miss
    // another row.
    return row != nullptr && row->owner == owner ? row : nullptr;
}

const SettingRow* setting_named(std::string_view name) {
    // Only the given name is folded, so the table's names must stay in lower case: a row with a
    // capital letter would never match.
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
        // Reals have no whole-number range; given_setting_value deals with them before it asks for
        // one.
        case SettingKind::real: break;
    }
    return {0, 0};
}

SettingValue stored_setting_value(const SettingRow& row, const char* text) {
    SettingValue value{.id = row.id};
    switch (row.kind) {
        case SettingKind::signed_int:
        case SettingKind::count: value.integer = parse_setting_int(text); break;
        // No range is applied here, and the cast wraps a negative number: -1 becomes 4294967295.
        case SettingKind::colour: value.colour = static_cast<uint32_t>(parse_setting_int(text)); break;
        case SettingKind::real: value.real = parse_setting_double(text); break;
    }
    return value;
}

SettingText setting_value_text(const SettingValue& value) {
    // The slot needs pointers to non-const values, hence the copy. All three are set, which does
    // no harm because write_setting_text reads only the one of the row's kind.
    SettingValue copy = value;
    return write_setting_text(setting_row(value.id), {.integer = &copy.integer, .colour = &copy.colour, .real = &copy.real});
}

void read_setting_text(const SettingRow& row, const SettingSlot& slot, const char* text) {
    put_setting_value(stored_setting_value(row, text), slot);
}

SettingText write_setting_text(const SettingRow& row, const SettingSlot& slot) {
    switch (row.kind) {
        case SettingKind::signed_int: return format_setting_signed(*slot.integer);
        // Prints the bits as unsigned, so a held -1 comes out as 4294967295.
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

std::optional<SettingValue> given_setting_value(const SettingRow& row, std::string_view text) {
    SettingValue value{.id = row.id};
    if (row.kind == SettingKind::real) {
        if (!parse_whole_decimal(text, value.real)) return std::nullopt;
        return value;
    }
    // A colour not in the "#RRGGBB" form goes on to be read as a whole number, so "255" and
    // "#0000FF" give the same value.
    if (row.kind == SettingKind::colour && parse_hash_colour(text, value.colour)) return value;
    int64_t number = 0;
    const SettingRange range = option_range(row.kind);
    // The number is held in 64 bits so that 2147483648 is refused by the range check instead of
    // wrapping in the cast below.
    if (!parse_whole_integer(text, number) || number < range.low || number > range.high) return std::nullopt;
    if (row.kind == SettingKind::colour) value.colour = static_cast<uint32_t>(number);
    else value.integer = static_cast<int32_t>(number);
    return value;
}
