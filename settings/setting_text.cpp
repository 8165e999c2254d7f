#include "settings/setting_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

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
