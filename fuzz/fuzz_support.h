#pragma once
// What the fuzz targets share: the line format of their inputs, the texts an
// owner of settings enumerates, and a failure that every driver notices.
// Engines run over the engine tests' fake platform (tests/engine), and are
// never started.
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

}  // namespace pd_fuzz
