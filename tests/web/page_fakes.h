#pragma once
// Fakes of the browser beneath the page's run: a canvas that records what
// is put on it, a storage of named texts that can refuse to be read or
// written, and a clock the test sets.
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "web/page_canvas.h"
#include "web/page_storage.h"
#include "web/web_page.h"

namespace pd_test {

// One call on the canvas: pixels put, or text put over them.
struct CanvasPut {
    bool is_text = false;
    std::vector<uint8_t> rgba;  // pixels
    int32_t width = 0;
    int32_t height = 0;
    int32_t x = 0;  // text
    int32_t y = 0;
    std::string text;
    Colour colour = 0;

    static CanvasPut of_text(int32_t x, int32_t y, const std::string& text, Colour colour) {
        CanvasPut put;
        put.is_text = true;
        put.x = x;
        put.y = y;
        put.text = text;
        put.colour = colour;
        return put;
    }

    bool operator==(const CanvasPut&) const = default;
};

class FakeCanvas final : public PageCanvas {
public:
    void put_pixels(const uint8_t* rgba, int32_t width, int32_t height) override {
        CanvasPut put;
        put.rgba.assign(rgba, rgba + static_cast<std::size_t>(width) * height * 4);
        put.width = width;
        put.height = height;
        puts.push_back(std::move(put));
    }
    void put_text(int32_t x, int32_t y, const std::string& text, Colour colour) override {
        puts.push_back(CanvasPut::of_text(x, y, text, colour));
    }

    // The pixels put last; empty when none were.
    std::vector<uint8_t> last_pixels() const {
        for (auto put = puts.rbegin(); put != puts.rend(); ++put)
            if (!put->is_text) return put->rgba;
        return {};
    }
    int pixel_puts() const {
        int count = 0;
        for (const CanvasPut& put : puts) count += put.is_text ? 0 : 1;
        return count;
    }

    std::vector<CanvasPut> puts;
};

// localStorage: items in the order they were first set.
class FakeStorage final : public PageStorage {
public:
    using Items = std::vector<std::pair<std::string, std::string>>;

    bool item_names(std::vector<std::string>& names) override {
        if (names_fail) return false;
        names.clear();
        for (const auto& [name, text] : items) names.push_back(name);
        return true;
    }
    bool read_item(const std::string& name, std::string& text) override {
        if (unreadable.count(name) != 0) return false;
        for (const auto& [item, stored] : items)
            if (item == name) {
                text = stored;
                return true;
            }
        return false;
    }
    bool write_item(const std::string& name, const std::string& text) override {
        ++write_attempts;
        if (writes_refused) return false;
        for (auto& [item, stored] : items)
            if (item == name) {
                stored = text;
                return true;
            }
        items.emplace_back(name, text);
        return true;
    }

    // The item's text, or "(none)".
    std::string item(const std::string& name) const {
        for (const auto& [item, stored] : items)
            if (item == name) return stored;
        return "(none)";
    }

    Items items;
    bool names_fail = false;       // item_names fails: the storage cannot be read at all
    bool writes_refused = false;   // every write_item is refused (the quota, storage switched off)
    std::set<std::string> unreadable;  // items whose read_item fails
    int write_attempts = 0;
};

// The page's clock: `now` milliseconds, moved on by `step_per_reading` at
// each reading (0: it stands until the test moves it).
class FakeTime final : public PageTime {
public:
    double now_ms() override {
        const double at = now;
        now += step_per_reading;
        return at;
    }
    double now = 0.0;
    double step_per_reading = 0.0;
};

// The settings' item names: "<settings key>\<name>".
inline std::string settings_item(const std::string& name) {
    return std::string("Software\\Quelmir\\Pellidrift\\") + name;
}

}  // namespace pd_test
