#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

// Writes 8-bit RGB rows as a PNG image; false when the file could not be written.
bool write_png(std::FILE* file, int32_t width, int32_t height, const std::vector<uint8_t>& rgb);
