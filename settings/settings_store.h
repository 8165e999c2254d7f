#pragma once
#include <cstddef>
#include <cstdint>

#include "sim/screen_rect.h"
#include "settings/key_value_store.h"
#include "settings/setting_visitor.h"

// The persisted settings: one text value per setting, named as the
// setting, in the key kSettingsKeyPath of a key-value store (on Windows the
// current user's registry). The store keeps no state and has no schema: it
// moves name/text pairs between the key and an owner's set_setting and
// visit_settings.

constexpr const char* kSettingsKeyPath = "Software\\Quelmir\\Pellidrift";

// Name and data buffers of the load; each is offered with one byte less, so
// a zero can always be put after what arrives.
constexpr std::size_t kStoredTextBufferSize = 1024;
constexpr uint32_t kStoredTextCapacity = 1023;

// What the store needs of a settings owner (the saver engine).
class SettingsOwner {
public:
    virtual ~SettingsOwner() = default;
    // Sets the setting of that exact name from its text; other names are ignored.
    virtual void set_setting(const char* name, const char* text) = 0;
    // Hands every setting to the visitor as (name, text), in its fixed order.
    virtual void visit_settings(SettingVisitor visitor, void* context) const = 0;
    // Gives the simulation's parameters their defaults for the area; the
    // owner's own display settings stay as they are.
    virtual void apply_area_defaults(const ScreenRect& area) = 0;
};

// The context of write_setting_value: the open key and the store it
// belongs to.
struct SettingValueTarget {
    KeyValueStore& store;
    StoreKey key;
};

// SettingVisitor of the save: writes (name, text) as a text value of the
// target's key. A failed write is ignored.
void write_setting_value(const char* name, const char* text, void* context);

// Writes every setting of the owner into the key, creating the key if
// needed. If the key cannot be created nothing is written.
void save_settings(const SettingsOwner& owner, KeyValueStore& store);

// Applies the stored values to the owner and ends by saving all of its
// settings. When the key cannot be opened (first run) the owner first gets
// the defaults for `primary_screen`, which are saved before being read back.
// At most the store's enumeration_limit() values are looked at. A stored
// name matches the owner's setting of that name in any letter case, as the
// store's own names do. Values that are not texts, are too long for the
// buffers, cannot be read or have unknown names are not applied and stay
// in the key. Settings without a stored value keep what the owner held.
void load_settings(SettingsOwner& owner, KeyValueStore& store, const ScreenRect& primary_screen);
