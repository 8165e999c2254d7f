#pragma once
#include <string>

#include "platform/software/software_canvas.h"

// Writes the frame as an 8-bit RGB PNG file at `path` (replacing what is
// there); false with a message in `error` when it cannot be written.
bool write_png(const std::string& path, const IndexedFrame& frame, const FramePalette& palette, std::string& error);
