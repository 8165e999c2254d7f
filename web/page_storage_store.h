#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "settings/key_value_store.h"
#include "web/page_storage.h"

// The page's storage as a key-value store: a key's values are the items
// named "<key path>\<value name>", so the settings are items such as
// "Software\Quelmir\Pellidrift\targetfps". A key exists while an item of
// it does. Every item is a text; one that does not fit the reader's buffer
// is too long. A key's values are the items it had when it was opened, and
// those it has written since.
class PageStorageStore final : public KeyValueStore {
public:
    explicit PageStorageStore(PageStorage& storage) : storage_(storage) {}

    StoreOutcome open_for_reading(const char* key_path, StoreKey* key) override;
    StoreOutcome open_for_writing(const char* key_path, StoreKey* key) override;
    StoreOutcome read_value(StoreKey key, uint32_t index, ValueBuffer& name, ValueBuffer& text) override;
    StoreOutcome write_text(StoreKey key, const char* name, const char* text) override;
    void close(StoreKey key) override;
    uint32_t enumeration_limit() const override;

private:
    struct OpenKey {
        std::string prefix;                    // the key path and its '\'
        std::vector<std::string> value_names;  // as they were when it was opened
    };
    StoreOutcome open(const char* key_path, bool create, StoreKey* key);

    PageStorage& storage_;
    std::vector<std::unique_ptr<OpenKey>> open_keys_;
    uint32_t values_seen_ = 0;  // of the key opened last
};
