#pragma once
#include <string>

#include "software/software_canvas.h"

// Writes the frame as an 8-bit RGB PNG to the open descriptor, which it
// closes; false with a message in `error` when it cannot be written.
bool write_png(int descriptor, const IndexedFrame& frame, const FramePalette& palette, std::string& error);
