#include "web/field_link.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "settings/key_value_store.h"
#include "settings/setting_table.h"
#include "settings/setting_text.h"

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// '+' is a space and "%XY" the byte XY; a '%' without two hex digits stays.
std::string percent_decoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string percent_encoded(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                           byte == '-' || byte == '_' || byte == '.' || byte == '~';
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

// Leading white space, one optional sign, then a digit: what the lenient
// readings take for a number.
bool begins_with_a_number(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i < text.size() && text[i] == '.') ++i;
    return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

// Digits only, up to `limit`; false for anything else.
bool read_side(const std::string& text, int64_t limit, int32_t& side) {
    if (text.empty() || text.size() > 9) return false;
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value > limit) return false;
    side = static_cast<int32_t>(value);
    return true;
}

// Leading white space, a sign, digits up to the first other character;
// clamped to 0 to 2^31 - 1.
int32_t read_clamped_count(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT32_MAX) value = INT32_MAX + int64_t{1};
    }
    if (negative) return 0;
    return static_cast<int32_t>(value > INT32_MAX ? INT32_MAX : value);
}

const SettingRow* setting_named(const std::string& name) {
    for (const SettingRow& row : kSettingTable)
        if (value_names_equal(row.name, name.c_str())) return &row;
    return nullptr;
}

// The shortest "%.*g" text that reads back as the same double.
std::string shortest_text(double value) {
    char text[64];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return text;
}

FieldLink unusable(const std::string& why) {
    FieldLink link;
    link.unusable = true;
    link.problem = why;
    return link;
}

}  // namespace

bool FieldLink::describes_a_field() const { return has_seed || has_size || has_steps || !settings.empty(); }

FieldLink read_field_link(const std::string& fragment) {
    FieldLink link;
    std::vector<std::string> left_out;
    std::size_t at = !fragment.empty() && fragment[0] == '#' ? 1 : 0;
    while (at <= fragment.size()) {
        std::size_t end = fragment.find('&', at);
        if (end == std::string::npos) end = fragment.size();
        const std::string part = fragment.substr(at, end - at);
        at = end + 1;
        if (part.empty()) continue;
        const std::size_t equals = part.find('=');
        const std::string name = percent_decoded(part.substr(0, equals));
        const std::string value = equals == std::string::npos ? std::string() : percent_decoded(part.substr(equals + 1));
        // Texts reach the lenient readings up to their first zero, as a
        // stored text would.
        const std::string text = value.substr(0, value.find('\0'));
        if (name == "seed") {
            if (!begins_with_a_number(text)) return unusable("the seed '" + text + "' is not a number");
            link.has_seed = true;
            link.seed = static_cast<uint32_t>(parse_setting_int(text.c_str()));
        } else if (name == "size") {
            const std::size_t cross = text.find_first_of("xX");
            int32_t width = 0, height = 0;
            if (cross == std::string::npos || !read_side(text.substr(0, cross), kMaxLinkSide, width) ||
                !read_side(text.substr(cross + 1), kMaxLinkSide, height))
                return unusable("the size '" + text + "' is not WIDTHxHEIGHT, each side 1 to " +
                                std::to_string(kMaxLinkSide));
            if (width == 0 || height == 0) return unusable("the size '" + text + "' has no area");
            if (int64_t{width} * height > kMaxLinkPixels)
                return unusable("the size '" + text + "' is larger than the page draws (" +
                                std::to_string(kMaxLinkPixels) + " pixels at most)");
            link.has_size = true;
            link.width = width;
            link.height = height;
        } else if (name == "dt") {
            const double dt = parse_setting_double(text.c_str());
            if (!begins_with_a_number(text) || !std::isfinite(dt))
                return unusable("the time step '" + text + "' is not a number");
            link.dt = dt < 0.0 ? 0.0 : (dt > kMaxLinkDt ? kMaxLinkDt : dt);
        } else if (name == "steps") {
            if (!begins_with_a_number(text)) return unusable("the frame '" + text + "' is not a number");
            link.has_steps = true;
            link.steps = read_clamped_count(text);
        } else if (const SettingRow* row = setting_named(name)) {
            link.settings.emplace_back(row->name, text);
        } else {
            left_out.push_back(name);
        }
    }
    if (!left_out.empty()) {
        link.problem = "left out what is not a setting:";
        for (const std::string& name : left_out) link.problem += " '" + name + "'";
    }
    return link;
}

std::string write_field_link(const FieldLink& link) {
    std::string out;
    const auto add = [&out](const std::string& name, const std::string& value) {
        if (!out.empty()) out += '&';
        out += percent_encoded(name) + '=' + percent_encoded(value);
    };
    if (link.has_seed) add("seed", std::to_string(link.seed));
    if (link.has_size) add("size", std::to_string(link.width) + "x" + std::to_string(link.height));
    if (link.has_steps) {
        add("dt", shortest_text(link.dt));
        add("steps", std::to_string(link.steps));
    }
    for (const auto& [name, text] : link.settings) add(name, text);
    return out;
}
