#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The text forms in which every setting travels: lenient conversions for
// reading, printf-style forms for writing. Used by the engine, the
// simulation, the settings store and the Setup dialog alike.

// Decimal integer: leading white space, one optional sign, digits up to the
// first non-digit; accumulated modulo 2^32. No digits give 0.
int32_t parse_setting_int(const char* text);

// Decimal floating point: leading white space, an optional sign, digits with
// an optional '.' fraction and an optional exponent, up to the first
// character that does not fit. Text that does not begin with a number
// (including "inf", "nan" and hexadecimal forms) gives 0.0; a number beyond
// the double range gives the largest double of its sign, so that every
// value read has a text that reads back as itself.
double parse_setting_double(const char* text);

// The strict readings of a value a person gives (an option, a link, the
// page's panel): the whole text must be the number, with no blanks around
// it, so that what is used is what was written.

// A whole decimal integer: one optional sign, then decimal digits and
// nothing else. A magnitude beyond 2^40 reads as 2^40 (with its sign), which
// is outside every range a setting or an option has. False, and `value`
// untouched, for any other text.
bool parse_whole_integer(std::string_view text, int64_t& value);

// A whole finite decimal: one optional sign, digits with an optional '.'
// fraction (at least one digit in all), an optional exponent (e or E, an
// optional sign, digits), and nothing else: no blanks, no hexadecimal, no
// "inf" or "nan". A value beyond the double range is not finite and so not
// read; one too small for a double rounds toward 0 as any reading does.
// False, and `value` untouched, otherwise.
bool parse_whole_decimal(std::string_view text, double& value);

// The value of a hexadecimal digit in either letter case; -1 for any
// other character.
int hex_digit(char c);

// "#RRGGBB" (six hexadecimal digits in either letter case) as the stored
// colour number: red in the low byte, blue in the third. False, and
// `colour_number` untouched, for any other text.
bool parse_hash_colour(std::string_view text, uint32_t& colour_number);

// A text a person gave, in single quotes for a message of one line, shown
// as it is but for what could hide or rearrange the line: control
// characters and bytes that are not UTF-8 as \xHH, and the invisible
// format characters (the marks and embeddings that turn the direction of
// text, zero-width characters) as \u{HHHH}. Cut after `max_bytes` bytes of
// the text, at a character's start, with "...".
std::string quoted_for_message(std::string_view text, std::size_t max_bytes = std::string_view::npos);

// Room for the longest text any setting can have: "%f" of -DBL_MAX is 317
// characters.
constexpr std::size_t kSettingTextCapacity = 320;

struct SettingText {
    char text[kSettingTextCapacity];
};

// "%i" of a signed value.
SettingText format_setting_signed(int32_t value);
// "%u" of the 32-bit pattern.
SettingText format_setting_unsigned(uint32_t value);
// "%f": fixed point with six decimals; non-finite values as "inf", "-inf",
// "nan" or "-nan" on every platform.
SettingText format_setting_double(double value);
