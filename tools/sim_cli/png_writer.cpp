#include "tools/sim_cli/png_writer.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

// Written through a stream of the descriptor rather than libpng's own file
// writer, which removes a file it could not finish: a device or a FIFO
// given as the output must never be removed.
bool write_png(int descriptor, const IndexedFrame& frame, const FramePalette& palette, std::string& error) {
    std::FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr) {
        error = std::strerror(errno);
        close(descriptor);
        return false;
    }
    std::vector<uint8_t> rgb(frame.pixels.size() * 3);
    expand_to_rgb(frame, palette, rgb.data());

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(frame.width);
    image.height = static_cast<png_uint_32>(frame.height);
    image.format = PNG_FORMAT_RGB;
    errno = 0;
    bool written = png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr) != 0;
    // A write the system refused (a full disk) says why better than libpng's "Write Error".
    if (!written) error = std::ferror(file) != 0 && errno != 0 ? std::strerror(errno) : image.message;
    png_image_free(&image);
    if (written && (std::fflush(file) != 0 || std::ferror(file) != 0)) {
        error = std::strerror(errno != 0 ? errno : EIO);
        written = false;
    }
    if (std::fclose(file) != 0 && written) {
        error = std::strerror(errno);
        written = false;
    }
    return written;
}
