#pragma once
#include <cstddef>
#include <cstdint>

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
