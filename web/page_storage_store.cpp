#include "web/page_storage_store.h"

#include <algorithm>
#include <cstring>

namespace {

bool copy_into(const std::string& text, ValueBuffer& buffer) {
    if (text.size() > buffer.capacity) return false;
    std::memcpy(buffer.bytes, text.data(), text.size());
    buffer.length = static_cast<uint32_t>(text.size());
    return true;
}

}  // namespace

StoreOutcome PageStorageStore::open(const char* key_path, bool create, StoreKey* key) {
    *key = nullptr;
    std::vector<std::string> names;
    if (!storage_.item_names(names)) return StoreOutcome::unreadable;
    auto opened = std::make_unique<OpenKey>();
    opened->prefix = std::string(key_path) + '\\';
    for (const std::string& name : names)
        if (name.size() > opened->prefix.size() && name.compare(0, opened->prefix.size(), opened->prefix) == 0)
            opened->value_names.push_back(name.substr(opened->prefix.size()));
    if (!create && opened->value_names.empty()) return StoreOutcome::absent;
    values_seen_ = static_cast<uint32_t>(opened->value_names.size());
    *key = reinterpret_cast<StoreKey>(opened.get());
    open_keys_.push_back(std::move(opened));
    return StoreOutcome::done;
}

StoreOutcome PageStorageStore::open_for_reading(const char* key_path, StoreKey* key) {
    return open(key_path, false, key);
}

StoreOutcome PageStorageStore::open_for_writing(const char* key_path, StoreKey* key) {
    return open(key_path, true, key);
}

StoreOutcome PageStorageStore::read_value(StoreKey key, uint32_t index, ValueBuffer& name, ValueBuffer& text) {
    const auto* opened = reinterpret_cast<const OpenKey*>(key);
    if (index >= opened->value_names.size()) return StoreOutcome::no_more_values;
    const std::string& value_name = opened->value_names[index];
    std::string value;
    if (!storage_.read_item(opened->prefix + value_name, value)) return StoreOutcome::unreadable;
    if (!copy_into(value_name, name) || !copy_into(value, text)) return StoreOutcome::too_long;
    return StoreOutcome::done;
}

StoreOutcome PageStorageStore::write_text(StoreKey key, const char* name, const char* text) {
    auto* opened = reinterpret_cast<OpenKey*>(key);
    // A value of that name in another letter case is the same value, and
    // keeps its spelling.
    const auto same = std::find_if(opened->value_names.begin(), opened->value_names.end(),
                                   [name](const std::string& stored) { return value_names_equal(stored.c_str(), name); });
    const std::string value_name = same != opened->value_names.end() ? *same : std::string(name);
    if (!storage_.write_item(opened->prefix + value_name, text)) return StoreOutcome::denied;
    if (same == opened->value_names.end()) opened->value_names.push_back(value_name);
    return StoreOutcome::done;
}

void PageStorageStore::close(StoreKey key) {
    const auto* opened = reinterpret_cast<const OpenKey*>(key);
    std::erase_if(open_keys_, [opened](const std::unique_ptr<OpenKey>& held) { return held.get() == opened; });
}

uint32_t PageStorageStore::enumeration_limit() const { return values_seen_; }
