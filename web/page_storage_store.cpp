/*
 * Serves settings out of a general item storage by filtering its item names on a prefix. A visit
 * lists the names, then reads each item; a write looks its name up in the list that begin_writing
 * took and end_writing drops.
 */
#include "web/page_storage_store.h"

#include <algorithm>

bool PageStorageStore::setting_item_names(std::vector<std::string>& names) {
    names.clear();
    std::vector<std::string> items;
    if (!storage_.item_names(items)) return false;
    const std::string prefix = kSettingsItemPrefix;
    // The prefix must match in its exact letter case, and an item named by the prefix alone is
    // passed over.
    for (const std::string& item : items)
        if (item.size() > prefix.size() && item.compare(0, prefix.size(), prefix) == 0)
            names.push_back(item.substr(prefix.size()));
    return true;
}

StoreOutcome PageStorageStore::visit(SettingVisitor visitor, void* context) {
    std::vector<std::string> names;
    if (!setting_item_names(names)) return StoreOutcome::unreadable;
    if (names.empty()) return StoreOutcome::absent;
    for (const std::string& name : names) {
        std::string text;
        // One unreadable item doesn't end the visit, which still returns done even if every item
        // is skipped.
        if (!storage_.read_item(kSettingsItemPrefix + name, text)) continue;
        if (name.size() > kMaxSettingItemBytes || text.size() > kMaxSettingItemBytes) continue;
        visitor(name.c_str(), text.c_str(), context);
    }
    return StoreOutcome::done;
}

StoreOutcome PageStorageStore::begin_writing() {
    return setting_item_names(writing_names_) ? StoreOutcome::done : StoreOutcome::unreadable;
}

StoreOutcome PageStorageStore::write(const char* name, const char* text) {
    // A value of that name in another letter case is the same value, and
    // keeps its spelling.
    const auto same = std::find_if(writing_names_.begin(), writing_names_.end(),
                                   [name](const std::string& stored) { return value_names_equal(stored.c_str(), name); });
    // With "TargetFPS" listed, writing "targetfps" sets the item "TargetFPS".
    const std::string item_name = same != writing_names_.end() ? *same : std::string(name);
    if (!storage_.write_item(kSettingsItemPrefix + item_name, text)) return StoreOutcome::denied;
    // Added only once stored, so later writes in this round reuse this spelling.
    if (same == writing_names_.end()) writing_names_.push_back(item_name);
    return StoreOutcome::done;
}

void PageStorageStore::end_writing() { writing_names_.clear(); }
