#include "settings/settings_store.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

StoreKey open_settings_key(KeyValueStore& store) {
    StoreKey key = nullptr;
    return store.open_for_reading(kSettingsKeyPath, &key) == StoreOutcome::done ? key : nullptr;
}

std::vector<std::string> setting_names(const SettingsOwner& owner) {
    std::vector<std::string> names;
    owner.visit_settings(
        [](const char* name, const char*, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(name); },
        &names);
    return names;
}

// The owner's spelling of a stored value's name. The store does not tell
// `TargetFPS` from `targetfps`: a value written under either spelling is the
// same value, and the closing save writes into it. Other names are handed on
// as they are.
const char* owner_spelling(const std::vector<std::string>& owner_names, const char* stored_name) {
    for (const std::string& own : owner_names)
        if (value_names_equal(own.c_str(), stored_name)) return own.c_str();
    return stored_name;
}

// Hands every readable text value of the key to the owner, in the store's
// order.
void apply_stored_values(SettingsOwner& owner, KeyValueStore& store, StoreKey key) {
    const std::vector<std::string> owner_names = setting_names(owner);
    char name[kStoredTextBufferSize] = {};
    char text[kStoredTextBufferSize] = {};
    const uint32_t limit = store.enumeration_limit();
    for (uint32_t index = 0; index < limit; ++index) {
        ValueBuffer name_buffer{name, kStoredTextCapacity};
        ValueBuffer text_buffer{text, kStoredTextCapacity};
        const StoreOutcome outcome = store.read_value(key, index, name_buffer, text_buffer);
        if (outcome == StoreOutcome::no_more_values) return;
        if (outcome != StoreOutcome::done) continue;
        // The text ends at its first zero or at the returned length, and
        // never past the offered capacity: the byte after it is in the buffer.
        name[std::min(name_buffer.length, kStoredTextCapacity)] = '\0';
        text[std::min(text_buffer.length, kStoredTextCapacity)] = '\0';
        owner.set_setting(owner_spelling(owner_names, name), text);
    }
}

}  // namespace

void write_setting_value(const char* name, const char* text, void* context) {
    auto* target = static_cast<SettingValueTarget*>(context);
    target->store.write_text(target->key, name, text);
}

void save_settings(const SettingsOwner& owner, KeyValueStore& store) {
    StoreKey key = nullptr;
    if (store.open_for_writing(kSettingsKeyPath, &key) != StoreOutcome::done || key == nullptr) return;
    SettingValueTarget target{store, key};
    owner.visit_settings(write_setting_value, &target);
    store.close(key);
}

void load_settings(SettingsOwner& owner, KeyValueStore& store, const ScreenRect& primary_screen) {
    StoreKey key = open_settings_key(store);
    if (key == nullptr) {
        // First run: store the defaults for the primary screen, then read
        // them back like any stored settings.
        owner.apply_area_defaults(primary_screen);
        save_settings(owner, store);
        key = open_settings_key(store);
    }
    // A key that can be neither opened nor created leaves nothing to read:
    // the defaults just applied stay in force.
    if (key != nullptr) {
        apply_stored_values(owner, store, key);
        store.close(key);
    }
    save_settings(owner, store);
}
