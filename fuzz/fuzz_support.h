#pragma once
// What the fuzz targets share: the line format of their inputs, stand-ins
// for the platform services, and a failure that every driver notices.
//
// Inputs are lines separated by '\n'. Within a line, "\0", "\n", "\\" and
// "\xHH" stand for a zero byte, a line feed, a backslash and any byte, so
// a seed file stays readable while the fuzzer can reach every byte.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine_services.h"

namespace pd_fuzz {

// Stops the run with a message: libFuzzer (and the corpus replay) report
// the abort as a crash and keep the input.
[[noreturn]] inline void fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "fuzz check failed: %s %s\n", what, detail.c_str());
    std::abort();
}

inline void require(bool condition, const char* what, const std::string& detail = {}) {
    if (!condition) fail(what, detail);
}

inline int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

inline std::string unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out.push_back(text[i]);
            continue;
        }
        const char next = text[i + 1];
        if (next == '0') {
            out.push_back('\0');
            ++i;
        } else if (next == 'n') {
            out.push_back('\n');
            ++i;
        } else if (next == '\\') {
            out.push_back('\\');
            ++i;
        } else if (next == 'x' && i + 3 < text.size() && hex_digit(text[i + 2]) >= 0 && hex_digit(text[i + 3]) >= 0) {
            out.push_back(static_cast<char>(hex_digit(text[i + 2]) * 16 + hex_digit(text[i + 3])));
            i += 3;
        } else {
            out.push_back('\\');
        }
    }
    return out;
}

// The input's lines, unescaped.
inline std::vector<std::string> input_lines(const uint8_t* data, std::size_t size) {
    std::vector<std::string> lines;
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start <= all.size()) {
        std::size_t end = all.find('\n', start);
        if (end == std::string_view::npos) end = all.size();
        lines.push_back(unescape(all.substr(start, end - start)));
        start = end + 1;
    }
    return lines;
}

// A line "name=text" split at its first '='; a line without one is a name
// with an empty text.
inline std::pair<std::string, std::string> name_and_text(const std::string& line) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) return {line, std::string()};
    return {line.substr(0, equals), line.substr(equals + 1)};
}

// A string as a zero-terminated text: bytes after an embedded zero are not
// part of it, as for any C string handed over by the platform.
inline const char* as_text(const std::string& s) { return s.c_str(); }

using SettingPairs = std::vector<std::pair<std::string, std::string>>;

template <typename Owner>
SettingPairs setting_texts(const Owner& owner) {
    SettingPairs out;
    owner.visit_settings(
        [](const char* name, const char* text, void* context) {
            static_cast<SettingPairs*>(context)->emplace_back(name, text);
        },
        &out);
    return out;
}

inline std::string describe(const SettingPairs& pairs) {
    std::string out;
    for (const auto& [name, text] : pairs) out += name + "=" + text.substr(0, 400) + "; ";
    return out;
}

// Platform services for an engine that is never started: the settings and
// the simulation are all a target touches.
class IdleDisplay : public DisplayServices {
public:
    DisplayResult create_direct_draw(DirectDrawHandle&) override { return 1; }
    void set_cooperative_level(DirectDrawHandle, WindowHandle) override {}
    DisplayResult create_primary_surface(DirectDrawHandle, SurfaceHandle&) override { return 1; }
    DisplayResult create_offscreen_surface(DirectDrawHandle, uint32_t, uint32_t, uint32_t, SurfaceHandle&) override {
        return 1;
    }
    DisplayResult create_clipper(DirectDrawHandle, ClipperHandle&) override { return 1; }
    DisplayResult set_clipper(SurfaceHandle, ClipperHandle) override { return 1; }
    void set_clipper_window(ClipperHandle, WindowHandle) override {}
    DisplayResult blit_copy(SurfaceHandle, const ScreenRect&, SurfaceHandle, const ScreenRect&) override { return 1; }
    DisplayResult blit_fill(SurfaceHandle, const ScreenRect&, uint32_t) override { return 1; }
    DisplayResult is_lost(SurfaceHandle) override { return kDisplayOk; }
    DisplayResult restore(SurfaceHandle) override { return kDisplayOk; }
    DisplayResult get_dc(SurfaceHandle, DeviceContext&) override { return 1; }
    void release_dc(SurfaceHandle, DeviceContext) override {}
    void release_surface(SurfaceHandle) override {}
    void release_clipper(ClipperHandle) override {}
    void release_direct_draw(DirectDrawHandle) override {}
};

class IdleCanvas : public DotCanvas {
public:
    void select_pen(PenHandle) override {}
    void move_to(int32_t, int32_t) override {}
    void line_to(int32_t, int32_t) override {}
};

class IdleWindows : public WindowServices {
public:
    explicit IdleWindows(const ScreenRect& screen) : screen_(screen) {}
    WindowHandle create_run_windows(SaverEngine&, WindowHandle, const ScreenRect&) override { return 0; }
    void destroy_window(WindowHandle) override {}
    void post_render_closed() override {}
    ScreenRect primary_screen() override { return screen_; }
    bool window_rect(WindowHandle, ScreenRect&) override { return false; }
    bool client_rect(WindowHandle, ScreenRect&) override { return false; }
    DotCanvas& canvas_for(DeviceContext) override { return canvas_; }
    void draw_text(DeviceContext, int32_t, int32_t, const char*, uint32_t) override {}

private:
    ScreenRect screen_;
    IdleCanvas canvas_;
};

class IdleClock : public CounterClock {
public:
    int64_t frequency() override { return 1000000; }
    int64_t counter() override { return 0; }
};

// Counts the pens alive, so a target can tell that every pen made is deleted.
class CountingPens : public PenMaker {
public:
    PenHandle create_pen(int32_t, Colour) override {
        ++live;
        return static_cast<PenHandle>(++made);
    }
    void delete_pen(PenHandle pen) override {
        if (pen != 0) --live;
    }
    std::size_t made = 0;
    long live = 0;
};

struct IdlePlatform {
    explicit IdlePlatform(const ScreenRect& screen = ScreenRect{0, 0, 1152, 864}) : windows(screen) {}
    IdleDisplay display;
    IdleWindows windows;
    IdleClock clock;
    CountingPens pens;
    EnginePlatform services{display, windows, clock, pens};
};

}  // namespace pd_fuzz
