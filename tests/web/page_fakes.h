#pragma once
// Fakes of the browser beneath the page's run: a canvas that records what
// is put on it, a storage of named texts that can refuse to be read or
// written, and a clock the test sets.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "web/page_canvas.h"
#include "web/page_storage.h"
#include "web/web_page.h"

namespace pd_test {

// One call on the canvas: pixels put (the whole frame, or parts of it), or
// text put over them.
struct CanvasPut {
    bool is_text = false;
    std::vector<uint8_t> rgba;  // pixels: the whole frame's, even of a put of parts
    int32_t width = 0;
    int32_t height = 0;
    bool is_parts = false;          // only the parts were put
    std::vector<ScreenRect> parts;  // which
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

    bool operator==(const CanvasPut& other) const {
        const auto same_parts = [&] {
            return std::equal(parts.begin(), parts.end(), other.parts.begin(), other.parts.end(),
                              [](const ScreenRect& a, const ScreenRect& b) {
                                  return a.left == b.left && a.top == b.top && a.right == b.right &&
                                         a.bottom == b.bottom;
                              });
        };
        return is_text == other.is_text && rgba == other.rgba && width == other.width && height == other.height &&
               is_parts == other.is_parts && same_parts() && x == other.x && y == other.y && text == other.text &&
               colour == other.colour;
    }
};

// A canvas that records every put and keeps its pixels as a browser's
// canvas does: a whole put takes the frame's size and pixels, a put of parts
// changes only those pixels. A put of parts that a canvas could not take as
// meant (another size than the canvas's, a rectangle outside it or over
// another) is counted as misplaced.
class FakeCanvas final : public PageCanvas {
public:
    void put_pixels(const uint8_t* rgba, int32_t width, int32_t height) override {
        CanvasPut put;
        put.rgba.assign(rgba, rgba + static_cast<std::size_t>(width) * height * 4);
        put.width = width;
        put.height = height;
        shown = put.rgba;
        shown_width = width;
        shown_height = height;
        puts.push_back(std::move(put));
    }
    void put_parts(const uint8_t* frame, int32_t width, int32_t height, const ScreenRect* parts, std::size_t count,
                   const uint8_t* packed) override {
        CanvasPut put;
        put.rgba.assign(frame, frame + static_cast<std::size_t>(width) * height * 4);
        put.width = width;
        put.height = height;
        put.is_parts = true;
        put.parts.assign(parts, parts + count);
        if (width != shown_width || height != shown_height) ++misplaced_parts;
        // The canvas takes the packed bytes, as the browser's does.
        std::vector<bool> covered(shown.size() / 4, false);
        for (const ScreenRect& part : put.parts) {
            if (part.left < 0 || part.top < 0 || part.right > width || part.bottom > height || part.left >= part.right ||
                part.top >= part.bottom || width != shown_width || height != shown_height) {
                ++misplaced_parts;
                continue;
            }
            for (int32_t y = part.top; y < part.bottom; ++y)
                for (int32_t x = part.left; x < part.right; ++x) {
                    const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                           static_cast<std::size_t>(x);
                    if (covered[at]) ++misplaced_parts;
                    covered[at] = true;
                    std::copy_n(packed, 4, &shown[4 * at]);
                    packed += 4;
                }
        }
        puts.push_back(std::move(put));
    }
    void put_text(int32_t x, int32_t y, const std::string& text, Colour colour) override {
        puts.push_back(CanvasPut::of_text(x, y, text, colour));
    }

    // The canvas's pixels after the last put of pixels among `puts`; empty
    // when there is none.
    std::vector<uint8_t> last_pixels() const {
        for (auto put = puts.rbegin(); put != puts.rend(); ++put)
            if (!put->is_text) return shown;
        return {};
    }
    int pixel_puts() const {
        int count = 0;
        for (const CanvasPut& put : puts) count += put.is_text ? 0 : 1;
        return count;
    }

    std::vector<CanvasPut> puts;
    std::vector<uint8_t> shown;  // the canvas's pixels now
    int32_t shown_width = 0;
    int32_t shown_height = 0;
    int misplaced_parts = 0;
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
