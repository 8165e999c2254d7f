/*
 * Turns a #RRGGBB text into the stored colour number, giving up at the first character that is no
 * hexadecimal digit.
 */
#include "x11/colour_text.h"

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool parse_hash_colour(const std::string& text, uint32_t& colour_number) {
    if (text.size() != 7 || text[0] != '#') return false;
    uint32_t rgb = 0;
    for (std::size_t i = 1; i < 7; ++i) {
        const int digit = hex_digit(text[i]);
        if (digit < 0) return false;
        rgb = rgb * 16 + static_cast<uint32_t>(digit);
    }
    // Swaps red and blue: #7d7d64 is 0x7D7D64 in rgb and 0x647D7D when stored.
    colour_number = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
    return true;
}
