#pragma once
// Settings written in tests as (stored name, text) pairs, against the values
// the code reads once: each text read as a store's text is, so "120" and
// "120.000000" are the same radius.
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "settings/setting_table.h"

using SettingTexts = std::vector<std::pair<std::string, std::string>>;

inline std::vector<SettingValue> values_of(const SettingTexts& texts) {
    std::vector<SettingValue> values;
    for (const auto& [name, text] : texts)
        if (const SettingRow* row = find_setting(name.c_str())) values.push_back(stored_setting_value(*row, text.c_str()));
    return values;
}

// How a test's failure shows a value.
inline void PrintTo(const SettingValue& value, std::ostream* out) {
    *out << setting_row(value.id).name << '=' << setting_value_text(value).text;
}
