#include "web/field_link.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "settings/settings_place.h"
#include "settings/setting_table.h"
#include "settings/setting_text.h"

namespace {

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
// clamped to 0 to 2^31 - 1 (clamped says whether it was).
int32_t read_clamped_count(const std::string& text, bool& clamped) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT32_MAX) value = INT32_MAX + int64_t{1};
    }
    clamped = value > INT32_MAX || (negative && value != 0);
    if (negative) return 0;
    return static_cast<int32_t>(value > INT32_MAX ? INT32_MAX : value);
}

// The shortest "%.*g" text that reads back as the same double (1000, not 1e+03).
std::string shortest_text(double value) {
    std::string best;
    for (int digits = 1; digits <= 17; ++digits) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value && (best.empty() || std::strlen(text) < best.size())) best = text;
    }
    return best;
}

// A text as a note quotes it: as every message quotes a person's text
// (control characters, bytes that are not UTF-8 and the invisible format
// characters by their code), cut after kQuotedBytes bytes.
constexpr std::size_t kQuotedBytes = 40;
std::string quoted(const std::string& text) { return quoted_for_message(text, kQuotedBytes); }

// The note's budget for the names it lists as left out.
constexpr std::size_t kNoteBytes = 200;

FieldLink unusable(const std::string& why) {
    FieldLink link;
    link.unusable = true;
    link.problem = why;
    return link;
}

}  // namespace

bool FieldLink::describes_a_field() const { return has_seed || has_size || has_steps || !settings.empty(); }

FieldLink read_field_link(const std::string& fragment) {
    const std::size_t bytes = !fragment.empty() && fragment[0] == '#' ? fragment.size() - 1 : fragment.size();
    if (bytes > kMaxLinkBytes)
        return unusable("the link is " + std::to_string(bytes) + " bytes long, longer than the " +
                        std::to_string(kMaxLinkBytes) + " the page reads");
    FieldLink link;
    std::vector<std::string> left_out;
    std::vector<std::string> taken_as;  // values clamped into their range, or not read whole
    std::vector<std::string> refused;   // settings' values that are no value of theirs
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
        // The link's own four names, like the settings' names, in any letter case.
        if (value_names_equal(name.c_str(), "seed")) {
            if (!begins_with_a_number(text)) return unusable("the seed " + quoted(text) + " is not a number");
            link.has_seed = true;
            link.seed = static_cast<uint32_t>(parse_setting_int(text.c_str()));
            int64_t whole = 0;
            if (!parse_whole_integer(text, whole))
                taken_as.push_back("the seed " + quoted(text) + " as " + std::to_string(link.seed));
        } else if (value_names_equal(name.c_str(), "size")) {
            const std::size_t cross = text.find_first_of("xX");
            int32_t width = 0, height = 0;
            if (cross == std::string::npos || !read_side(text.substr(0, cross), kMaxLinkSide, width) ||
                !read_side(text.substr(cross + 1), kMaxLinkSide, height))
                return unusable("the size " + quoted(text) + " is not WIDTHxHEIGHT, each side 1 to " +
                                std::to_string(kMaxLinkSide));
            if (width == 0 || height == 0) return unusable("the size " + quoted(text) + " has no area");
            if (int64_t{width} * height > kMaxLinkPixels)
                return unusable("the size " + quoted(text) + " is larger than the page draws (" +
                                std::to_string(kMaxLinkPixels) + " pixels at most)");
            link.has_size = true;
            link.width = width;
            link.height = height;
        } else if (value_names_equal(name.c_str(), "dt")) {
            const double dt = parse_setting_double(text.c_str());
            if (!begins_with_a_number(text) || !std::isfinite(dt))
                return unusable("the time step " + quoted(text) + " is not a number");
            link.dt = dt < 0.0 ? 0.0 : (dt > kMaxLinkDt ? kMaxLinkDt : dt);
            double whole = 0.0;
            if (link.dt != dt || !parse_whole_decimal(text, whole))
                taken_as.push_back("the time step " + quoted(text) + " as " + shortest_text(link.dt));
        } else if (value_names_equal(name.c_str(), "steps")) {
            if (!begins_with_a_number(text)) return unusable("the frame " + quoted(text) + " is not a number");
            link.has_steps = true;
            bool clamped = false;
            link.steps = read_clamped_count(text, clamped);
            int64_t whole = 0;
            if (clamped || !parse_whole_integer(text, whole))
                taken_as.push_back("the frame " + quoted(text) + " as " + std::to_string(link.steps));
        } else if (const SettingRow* row = setting_named(name)) {
            // A setting's value is read whole, as an option's and the
            // panel's are; one that is no value of the setting is left out.
            if (const std::optional<SettingValue> given = given_setting_value(*row, text)) {
                link.values.push_back(*given);
                // "#RRGGBB" is written as the colour's number.
                const bool hash_colour = row->kind == SettingKind::colour && text.starts_with('#');
                link.settings.emplace_back(row->name, hash_colour ? setting_value_text(*given).text : text);
            } else {
                refused.push_back(std::string(row->name) + " " + quoted(text) + ", not " +
                                  setting_kind_description(row->kind));
            }
        } else {
            left_out.push_back(name);
        }
    }
    std::string note;
    if (!taken_as.empty()) {
        note = "took";
        for (std::size_t i = 0; i < taken_as.size(); ++i) note += (i == 0 ? " " : ", ") + taken_as[i];
    }
    if (!refused.empty()) {
        if (!note.empty()) note += "; ";
        note += "left out";
        std::size_t listed = 0;
        for (; listed < refused.size() && note.size() < kNoteBytes; ++listed)
            note += (listed == 0 ? " " : "; ") + refused[listed];
        if (listed < refused.size()) note += " and " + std::to_string(refused.size() - listed) + " more";
    }
    if (!left_out.empty()) {
        if (!note.empty()) note += "; ";
        note += "left out what is not a setting:";
        std::size_t listed = 0;
        for (; listed < left_out.size() && note.size() < kNoteBytes; ++listed) {
            note += ' ';
            note += quoted(left_out[listed]);
        }
        if (listed < left_out.size()) note += " and " + std::to_string(left_out.size() - listed) + " more";
    }
    link.problem = note;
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
