#pragma once
#include <string>
#include <vector>

// The browser's storage of the page's origin (localStorage): named texts.
// Any operation may fail (storage switched off, a full quota).
class PageStorage {
public:
    virtual ~PageStorage() = default;
    // The names of every item, in the storage's order; false: unreadable.
    virtual bool item_names(std::vector<std::string>& names) = 0;
    // The item's text; false: no such item, or unreadable.
    virtual bool read_item(const std::string& name, std::string& text) = 0;
    // Sets the item's text; false: refused (the quota, or no storage).
    virtual bool write_item(const std::string& name, const std::string& text) = 0;
};
