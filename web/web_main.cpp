// The page's entry points: the WebAssembly module's exports, which the
// page's worker script (page/page_worker.js) calls, and the canvas, storage
// and clock beneath the page's run, which that script gives: the module
// runs in a worker of its own, and the script hands what it puts on the
// canvas and writes in the storage to the page. Texts cross in memory
// malloc'd for them, never on the module's stack.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "web/page_storage_store.h"
#include "web/web_page.h"

namespace {

EM_JS(void, canvas_put_pixels, (const uint8_t* rgba, int32_t width, int32_t height), {
    Module.putPixels(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});

// The parts as four int32 each (left, top, right, bottom: ScreenRect's layout).
EM_JS(void, canvas_put_parts, (const uint8_t* frame, int32_t width, int32_t height, const ScreenRect* parts, int32_t count,
                               const uint8_t* packed), {
    Module.putParts(HEAPU8, frame, width, height, HEAP32.subarray(parts >> 2, (parts >> 2) + 4 * count), packed);
});

EM_JS(void, canvas_put_text, (int32_t x, int32_t y, const char* text, int32_t red, int32_t green, int32_t blue), {
    Module.putText(x, y, UTF8ToString(text), red, green, blue);
});

// Texts cross as UTF-8 in memory the script allocates; null is "none".
EM_JS(char*, storage_item_names, (), {
    const names = Module.storageItemNames();
    return names === null ? 0 : allocateUTF8(names.join("\n"));
});

EM_JS(char*, storage_read_item, (const char* name), {
    const text = Module.storageReadItem(UTF8ToString(name));
    return text === null ? 0 : allocateUTF8(text);
});

EM_JS(int, storage_write_item, (const char* name, const char* text), {
    return Module.storageWriteItem(UTF8ToString(name), UTF8ToString(text)) ? 1 : 0;
});

EM_JS(double, page_now_ms, (), { return performance.now(); });

std::string taken_text(char* text) {
    std::string out(text);
    free(text);
    return out;
}

class BrowserCanvas final : public PageCanvas {
public:
    void put_pixels(const uint8_t* rgba, int32_t width, int32_t height) override {
        canvas_put_pixels(rgba, width, height);
    }
    void put_parts(const uint8_t* frame, int32_t width, int32_t height, const ScreenRect* parts, std::size_t count,
                   const uint8_t* packed) override {
        static_assert(sizeof(ScreenRect) == 4 * sizeof(int32_t));
        canvas_put_parts(frame, width, height, parts, static_cast<int32_t>(count), packed);
    }
    void put_text(int32_t x, int32_t y, const std::string& text, Colour colour) override {
        canvas_put_text(x, y, text.c_str(), static_cast<int32_t>(colour_red(colour)),
                        static_cast<int32_t>(colour_green(colour)), static_cast<int32_t>(colour_blue(colour)));
    }
};

class BrowserStorage final : public PageStorage {
public:
    bool item_names(std::vector<std::string>& names) override {
        char* joined = storage_item_names();
        if (joined == nullptr) return false;
        const std::string all = taken_text(joined);
        names.clear();
        for (std::size_t at = 0; !all.empty() && at <= all.size();) {
            std::size_t end = all.find('\n', at);
            if (end == std::string::npos) end = all.size();
            names.push_back(all.substr(at, end - at));
            at = end + 1;
        }
        return true;
    }
    bool read_item(const std::string& name, std::string& text) override {
        char* found = storage_read_item(name.c_str());
        if (found == nullptr) return false;
        text = taken_text(found);
        return true;
    }
    bool write_item(const std::string& name, const std::string& text) override {
        return storage_write_item(name.c_str(), text.c_str()) != 0;
    }
};

class BrowserTime final : public PageTime {
public:
    double now_ms() override { return page_now_ms(); }
};

BrowserCanvas canvas;
BrowserStorage storage;
BrowserTime page_time;
WebPage* page = nullptr;
std::string returned_text;  // what the last text-returning export gave

// The steps' threads: one without threads; with them, half the browser's
// hardware threads. The workers watch for their next task before they
// sleep, which pays only on cores of their own, and the browser's own
// threads (compositing, the other tabs) need the rest: measured in headless
// Chromium on 15 cores, 10,000 spots stepped in 8.8 ms on 14 threads
// against 3.2 ms on 8.
unsigned step_threads() {
#ifdef __EMSCRIPTEN_PTHREADS__
    return std::max(1u, std::thread::hardware_concurrency() / 2);
#else
    return 1;
#endif
}

WebPage& the_page() {
    if (page == nullptr) page = new WebPage(canvas, storage, page_time, step_threads());
    return *page;
}

const char* returned(std::string text) {
    returned_text = std::move(text);
    return returned_text.c_str();
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void page_open(const char* fragment, int32_t width, int32_t height, uint32_t fresh_seed) {
    the_page().open(fragment, width, height, fresh_seed);
}
EMSCRIPTEN_KEEPALIVE void page_resize(int32_t width, int32_t height) { the_page().resize(width, height); }
EMSCRIPTEN_KEEPALIVE int32_t page_frame() { return the_page().frame(); }
EMSCRIPTEN_KEEPALIVE int32_t page_holding() { return the_page().holding() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int32_t page_hold_for(double budget_ms) { return the_page().hold_for(budget_ms) ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int32_t page_frames_held() { return the_page().frames_held(); }
EMSCRIPTEN_KEEPALIVE int32_t page_frames_to_hold() { return the_page().frames_to_hold(); }
EMSCRIPTEN_KEEPALIVE void page_repaint() { the_page().repaint(); }
EMSCRIPTEN_KEEPALIVE void page_set_hidden(int32_t hidden) { the_page().set_hidden(hidden != 0); }
EMSCRIPTEN_KEEPALIVE int32_t page_field_width() { return the_page().field_width(); }
EMSCRIPTEN_KEEPALIVE int32_t page_field_height() { return the_page().field_height(); }
EMSCRIPTEN_KEEPALIVE int32_t page_size_from_link() { return the_page().size_from_link() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE const char* page_settings() { return returned(the_page().settings_text()); }
EMSCRIPTEN_KEEPALIVE const char* page_change_setting(const char* name, const char* text) {
    return returned(the_page().change_setting(name, text));
}
EMSCRIPTEN_KEEPALIVE void page_calculate() { the_page().calculate(); }
EMSCRIPTEN_KEEPALIVE const char* page_link() { return returned(the_page().link()); }
EMSCRIPTEN_KEEPALIVE const char* page_setting_rows() { return returned(WebPage::setting_rows()); }
EMSCRIPTEN_KEEPALIVE const char* page_note() { return returned(the_page().note()); }
// What the names of the stored settings' items begin with: "Software\Quelmir\Pellidrift\".
EMSCRIPTEN_KEEPALIVE const char* page_settings_prefix() { return kSettingsItemPrefix; }

}  // extern "C"
