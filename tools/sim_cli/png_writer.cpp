#include "tools/sim_cli/png_writer.h"

#include <png.h>

#include <cstring>
#include <vector>

bool write_png(const std::string& path, const IndexedFrame& frame, const FramePalette& palette, std::string& error) {
    std::vector<uint8_t> rgb(frame.pixels.size() * 3);
    expand_to_rgb(frame, palette, rgb.data());

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(frame.width);
    image.height = static_cast<png_uint_32>(frame.height);
    image.format = PNG_FORMAT_RGB;
    const bool written = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
    if (!written) error = image.message;
    png_image_free(&image);
    return written;
}
