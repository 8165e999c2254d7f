#include "settings/settings_store.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

RegistryKey open_settings_key(RegistryApi& registry) {
    RegistryKey key = nullptr;
    registry.open_key(kSettingsKeyPath, kRegistryRead, &key);
    return key;
}

std::vector<std::string> setting_names(const SettingsOwner& owner) {
    std::vector<std::string> names;
    owner.visit_settings(
        [](const char* name, const char*, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(name); },
        &names);
    return names;
}

// The owner's spelling of a stored value's name. The registry does not tell
// `TargetFPS` from `targetfps`: a value written under either spelling is the
// same value, and the closing save writes into it. Other names are handed on
// as they are.
const char* owner_spelling(const std::vector<std::string>& owner_names, const char* stored_name) {
    for (const std::string& own : owner_names)
        if (registry_names_equal(own.c_str(), stored_name)) return own.c_str();
    return stored_name;
}

// Hands every REG_SZ value of the key to the owner, in the registry's order.
void apply_stored_values(SettingsOwner& owner, RegistryApi& registry, RegistryKey key) {
    const std::vector<std::string> owner_names = setting_names(owner);
    char name[kStoredTextBufferSize] = {};
    unsigned char data[kStoredTextBufferSize] = {};
    const uint32_t limit = registry.enumeration_limit();
    for (uint32_t index = 0; index < limit; ++index) {
        uint32_t name_length = kStoredTextCapacity;
        uint32_t data_length = kStoredTextCapacity;
        uint32_t type = 0;
        const RegistryStatus status =
            registry.enum_value(key, index, name, &name_length, &type, data, &data_length);
        if (status == kRegistryNoMoreItems) return;
        if (status != kRegistrySuccess || type != kRegistryString) continue;
        // The text ends at its first zero or at the returned length, and
        // never past the offered capacity: the byte after it is in the buffer.
        name[std::min(name_length, kStoredTextCapacity)] = '\0';
        data[std::min(data_length, kStoredTextCapacity)] = '\0';
        owner.set_setting(owner_spelling(owner_names, name), reinterpret_cast<const char*>(data));
    }
}

}  // namespace

bool registry_names_equal(const char* a, const char* b) {
    const auto folded = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (folded(*a) != folded(*b)) return false;
    return *a == *b;
}

void write_setting_value(const char* name, const char* text, void* context) {
    auto* target = static_cast<SettingValueTarget*>(context);
    const uint32_t length = static_cast<uint32_t>(std::strlen(text) + 1);
    target->registry.set_string_value(target->key, name, text, length);
}

void save_settings(const SettingsOwner& owner, RegistryApi& registry) {
    RegistryKey key = nullptr;
    registry.create_key(kSettingsKeyPath, kRegistryReadWrite, &key);
    if (key == nullptr) return;
    SettingValueTarget target{registry, key};
    owner.visit_settings(write_setting_value, &target);
    registry.close_key(key);
}

void load_settings(SettingsOwner& owner, RegistryApi& registry, const ScreenRect& primary_screen) {
    RegistryKey key = open_settings_key(registry);
    if (key == nullptr) {
        // First run: store the defaults for the primary screen, then read
        // them back like any stored settings.
        owner.apply_area_defaults(primary_screen);
        save_settings(owner, registry);
        key = open_settings_key(registry);
    }
    // A key that can be neither opened nor created leaves nothing to read:
    // the defaults just applied stay in force.
    if (key != nullptr) {
        apply_stored_values(owner, registry, key);
        registry.close_key(key);
    }
    save_settings(owner, registry);
}
