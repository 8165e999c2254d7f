#pragma once
#include <cstdint>

// The overlay's text drawn without a server font: the characters of the
// frame-rate and load figures ("FPS: 60 / CPU: 12") from glyphs of 5 x 7
// cells, each cell kOverlayCell pixels square, one blank cell between
// characters; a character without a glyph leaves a blank.
constexpr int32_t kOverlayCell = 2;
constexpr int32_t kOverlayGlyphWidth = 5;
constexpr int32_t kOverlayGlyphHeight = 7;

// Calls cell(x, y) for the top left pixel of every set cell of the text
// placed with its top left corner at (x, y).
template <typename Cell>
void for_each_text_cell(int32_t x, int32_t y, const char* text, Cell&& cell);

// The glyph's rows, top to bottom, bit 4 the leftmost cell; null for a
// character without one (the space among them).
const uint8_t* overlay_glyph(char c);

template <typename Cell>
void for_each_text_cell(int32_t x, int32_t y, const char* text, Cell&& cell) {
    for (int32_t left = x; *text != '\0'; ++text, left += (kOverlayGlyphWidth + 1) * kOverlayCell) {
        const uint8_t* rows = overlay_glyph(*text);
        if (rows == nullptr) continue;
        for (int32_t row = 0; row < kOverlayGlyphHeight; ++row)
            for (int32_t column = 0; column < kOverlayGlyphWidth; ++column)
                if ((rows[row] >> (kOverlayGlyphWidth - 1 - column)) & 1)
                    cell(left + column * kOverlayCell, y + row * kOverlayCell);
    }
}
