#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "settings/settings_place.h"
#include "web/page_storage.h"

// The settings' items are named with this prefix and the setting's name.
constexpr const char* kSettingsItemPrefix = "Software\\Quelmir\\Pellidrift\\";
// The longest item name (after the prefix) and text a visit hands on.
constexpr std::size_t kMaxSettingItemBytes = 1023;

// The page's storage as the settings' place: the settings are the items
// named "Software\Quelmir\Pellidrift\<name>" (kSettingsItemPrefix), such as
// "Software\Quelmir\Pellidrift\targetfps", as the Windows saver names its
// registry values. Settings are stored while an item of them is. Every item
// is a text; one whose name or text is longer than kMaxSettingItemBytes is
// skipped. A visit hands on the items there were when it began; writing
// writes into the items there were when it began (a setting's item in
// another letter case keeps its spelling) and those it has added since.
class PageStorageStore final : public SettingsPlace {
public:
    explicit PageStorageStore(PageStorage& storage) : storage_(storage) {}

    StoreOutcome visit(SettingVisitor visitor, void* context) override;
    StoreOutcome begin_writing() override;
    StoreOutcome write(const char* name, const char* text) override;
    void end_writing() override;

private:
    // The settings' names, after the prefix, of the storage's items; false
    // when the storage cannot be read.
    bool setting_item_names(std::vector<std::string>& names);

    PageStorage& storage_;
    std::vector<std::string> writing_names_;  // of the writing begun last, and those it added
};
