#pragma once
#include <cstdint>
#include <string>

// "#RRGGBB" (six hexadecimal digits in either letter case) as the stored
// colour number: red in the low byte, blue in the third. False,
// and `colour_number` untouched, for any other text. The colour options and the
// settings file read colours through it.
bool parse_hash_colour(const std::string& text, uint32_t& colour_number);
