#include "settings/setting_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

const char* skip_blanks(const char* p) {
    while (is_blank(*p)) ++p;
    return p;
}

}  // namespace

int32_t parse_setting_int(const char* text) {
    if (text == nullptr) return 0;
    const char* p = skip_blanks(text);
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    uint32_t value = 0;
    for (; is_digit(*p); ++p) value = value * 10u + static_cast<uint32_t>(*p - '0');
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

double parse_setting_double(const char* text) {
    if (text == nullptr) return 0.0;
    const char* start = skip_blanks(text);
    const char* p = start;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Only a decimal mantissa with at least one digit makes a number.
    const bool leading_digit = is_digit(*p);
    const bool fraction_digit = *p == '.' && is_digit(p[1]);
    if (!leading_digit && !fraction_digit) return 0.0;
    // strtod would read "0x..." as hexadecimal; the decimal reading stops at the x.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return negative ? -0.0 : 0.0;
    // From here on the decimal grammar and strtod agree on where the number
    // ends, and strtod rounds correctly. A number beyond the double range is
    // the largest double of its sign rather than infinity, whose text "inf"
    // would not read back as a number.
    const double value = std::strtod(start, nullptr);
    if (std::isinf(value)) return std::copysign(std::numeric_limits<double>::max(), value);
    return value;
}

bool parse_whole_integer(std::string_view text, int64_t& value) {
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) at = 1;
    if (at == text.size()) return false;
    // Past the limit every further digit only grows the number, which is
    // then out of every range.
    constexpr int64_t kBeyondEveryRange = int64_t{1} << 40;
    int64_t magnitude = 0;
    for (; at < text.size(); ++at) {
        if (!is_digit(text[at])) return false;
        magnitude = magnitude * 10 + (text[at] - '0');
        if (magnitude > kBeyondEveryRange) magnitude = kBeyondEveryRange;
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

bool parse_whole_decimal(std::string_view text, double& value) {
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    std::size_t digits = 0;
    for (; at < text.size() && is_digit(text[at]); ++at) ++digits;
    if (at < text.size() && text[at] == '.')
        for (++at; at < text.size() && is_digit(text[at]); ++at) ++digits;
    if (digits == 0) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        std::size_t exponent_digits = 0;
        for (; at < text.size() && is_digit(text[at]); ++at) ++exponent_digits;
        if (exponent_digits == 0) return false;
    }
    if (at != text.size()) return false;
    // The grammar is a subset of strtod's decimal one, which rounds correctly.
    const std::string whole(text);
    const double read = std::strtod(whole.c_str(), nullptr);
    if (!std::isfinite(read)) return false;
    value = read;
    return true;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool parse_hash_colour(std::string_view text, uint32_t& colour_number) {
    if (text.size() != 7 || text[0] != '#') return false;
    uint32_t rgb = 0;
    for (std::size_t i = 1; i < 7; ++i) {
        const int digit = hex_digit(text[i]);
        if (digit < 0) return false;
        rgb = rgb * 16 + static_cast<uint32_t>(digit);
    }
    colour_number = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
    return true;
}

namespace {

// The length of the UTF-8 sequence at `at` and the character it encodes;
// 0 where the bytes there are no valid sequence.
std::size_t utf8_character(std::string_view text, std::size_t at, uint32_t& character) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    uint32_t least = 0;
    if (lead < 0x80) {
        character = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, least = 0x80, character = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, least = 0x800, character = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, least = 0x10000, character = lead & 0x07u;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        character = (character << 6) | (byte(at + i) & 0x3Fu);
    }
    const bool surrogate = character >= 0xD800 && character <= 0xDFFF;
    if (character < least || character > 0x10FFFF || surrogate) return 0;
    return length;
}

// Characters that show nothing themselves but can hide text, break the
// line or turn the order in which it is shown.
bool invisible_format_character(uint32_t c) {
    return c == 0x00AD || c == 0x061C || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF ||
           (c >= 0xE0000 && c <= 0xE007F);
}

}  // namespace

std::string quoted_for_message(std::string_view text, std::size_t max_bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "'";
    std::size_t at = 0;
    while (at < text.size() && at < max_bytes) {
        uint32_t character = 0;
        const std::size_t length = utf8_character(text, at, character);
        if (length == 0 || character < 0x20 || character == 0x7F) {
            // A control character, or a byte that begins no character.
            const auto byte = static_cast<unsigned char>(text[at]);
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
            ++at;
        } else if ((character >= 0x80 && character < 0xA0) || invisible_format_character(character)) {
            out += "\\u{";
            for (int shift = character > 0xFFFF ? 16 : 12; shift >= 0; shift -= 4) out += kHex[(character >> shift) & 0xF];
            out += '}';
            at += length;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
    }
    if (at < text.size()) out += "...";
    return out + "'";
}

SettingText format_setting_signed(int32_t value) {
    SettingText out;
    std::snprintf(out.text, sizeof out.text, "%i", static_cast<int>(value));
    return out;
}

SettingText format_setting_unsigned(uint32_t value) {
    SettingText out;
    std::snprintf(out.text, sizeof out.text, "%u", static_cast<unsigned>(value));
    return out;
}

SettingText format_setting_double(double value) {
    SettingText out;
    if (std::isnan(value)) {
        std::snprintf(out.text, sizeof out.text, "%s", std::signbit(value) ? "-nan" : "nan");
    } else if (std::isinf(value)) {
        std::snprintf(out.text, sizeof out.text, "%s", value < 0 ? "-inf" : "inf");
    } else {
        std::snprintf(out.text, sizeof out.text, "%f", value);
    }
    return out;
}
