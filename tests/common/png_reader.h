#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A PNG the tool wrote, decoded with libpng into 8-bit RGB rows.

using RgbPicture = std::vector<uint8_t>;

struct PngRead {
    bool ok = false;
    int32_t width = 0;
    int32_t height = 0;
    RgbPicture rgb;
};
PngRead read_png(const std::string& path);
