#pragma once
#include "settings/setting_visitor.h"
#include "settings/settings_place.h"

// The persisted settings: one text per setting, named as the setting, in a
// settings place (on Windows the current user's registry). The store keeps
// no state and has no schema: it moves name/text pairs between the place
// and an owner's set_setting and visit_settings.

// What the store needs of a settings owner (the saver engine).
class SettingsOwner {
public:
    virtual ~SettingsOwner() = default;
    // Sets the setting of that exact name from its text; other names are ignored.
    virtual void set_setting(const char* name, const char* text) = 0;
    // Hands every setting to the visitor as (name, text), in its fixed order.
    virtual void visit_settings(SettingVisitor visitor, void* context) const = 0;
    // Gives the settings their values for a first run (the engine: the
    // simulation's defaults for the primary screen); the owner's own
    // display settings stay as they are.
    virtual void apply_first_run_defaults() = 0;
};

// Writes every setting of the owner into the place, making the place if
// needed. If it cannot be written nothing is; a write that fails does not
// stop the others.
void save_settings(const SettingsOwner& owner, SettingsPlace& place);

// Applies the stored texts to the owner and ends by saving all of its
// settings. When the place holds no settings (a first run, or a place that
// cannot be read) the owner first gets its first-run defaults, which are
// saved before being read back. A stored name matches the owner's setting
// of that name in any letter case, as the place's own names do. Values the
// place does not give as texts, and texts under unknown names, are not
// applied and stay as they are. Settings without a stored text keep what
// the owner held.
void load_settings(SettingsOwner& owner, SettingsPlace& place);
