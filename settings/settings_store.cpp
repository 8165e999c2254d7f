#include "settings/settings_store.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> setting_names(const SettingsOwner& owner) {
    std::vector<std::string> names;
    owner.visit_settings(
        [](const char* name, const char*, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(name); },
        &names);
    return names;
}

// The owner's spelling of a stored value's name. The place does not tell
// `TargetFPS` from `targetfps`: a value written under either spelling is the
// same value, and the closing save writes into it. Other names are handed on
// as they are.
const char* owner_spelling(const std::vector<std::string>& owner_names, const char* stored_name) {
    for (const std::string& own : owner_names)
        if (value_names_equal(own.c_str(), stored_name)) return own.c_str();
    return stored_name;
}

struct StoredTextTarget {
    SettingsOwner& owner;
    const std::vector<std::string>& owner_names;
};

void apply_stored_text(const char* name, const char* text, void* context) {
    const auto* target = static_cast<const StoredTextTarget*>(context);
    target->owner.set_setting(owner_spelling(target->owner_names, name), text);
}

// Hands every stored text of the place to the owner, in the place's order;
// false when the place holds no settings.
bool apply_stored_texts(SettingsOwner& owner, SettingsPlace& place) {
    const std::vector<std::string> owner_names = setting_names(owner);
    StoredTextTarget target{owner, owner_names};
    return place.visit(apply_stored_text, &target) == StoreOutcome::done;
}

// A failed write is ignored: the others are still written.
void write_setting(const char* name, const char* text, void* context) {
    static_cast<SettingsPlace*>(context)->write(name, text);
}

}  // namespace

void save_settings(const SettingsOwner& owner, SettingsPlace& place) {
    if (place.begin_writing() != StoreOutcome::done) return;
    owner.visit_settings(write_setting, &place);
    place.end_writing();
}

void load_settings(SettingsOwner& owner, SettingsPlace& place) {
    if (!apply_stored_texts(owner, place)) {
        // First run: store the defaults, then read them back like any
        // stored settings. A place that can be neither read nor written
        // leaves nothing to read: the defaults just applied stay in force.
        owner.apply_first_run_defaults();
        save_settings(owner, place);
        apply_stored_texts(owner, place);
    }
    save_settings(owner, place);
}
