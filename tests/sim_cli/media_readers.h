#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/common/png_reader.h"

// Test readers that decode the tool's files with the formats' own libraries,
// every frame as 8-bit RGB rows.


struct GifRead {
    bool ok = false;
    std::string error;
    int32_t width = 0;
    int32_t height = 0;
    bool loops_for_ever = false;       // a NETSCAPE2.0 loop count of 0
    std::vector<int> delays;           // hundredths of a second, per frame
    std::vector<RgbPicture> frames;    // composited over the frames before
};
GifRead read_gif(const std::string& path);

struct WebpRead {
    bool ok = false;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t loop_count = 1;
    bool opaque = true;                // every pixel of every frame
    std::vector<int> end_times;        // milliseconds, per frame
    std::vector<RgbPicture> frames;
};
WebpRead read_webp(const std::string& path);

struct Mp4Read {
    bool ok = false;
    std::string error;
    std::string codec;
    int32_t width = 0;
    int32_t height = 0;
    int fps_num = 0;                   // the stream's average frame rate
    int fps_den = 1;
    int64_t frame_count = 0;           // as the container states it
    int64_t duration = 0;              // of the stream, in its time base
    int64_t file_duration_us = 0;      // of the file, as FFmpeg reports it
    int time_base_num = 0;
    int time_base_den = 1;
    bool bt709 = false;                // matrix, primaries and transfer tagged BT.709
    bool limited_range = false;
    bool index_first = false;          // the moov box before the mdat box
    std::vector<RgbPicture> frames;    // decoded, BT.709 limited range to RGB
};
Mp4Read read_mp4(const std::string& path);

// Mean squared difference per colour sample.
double mean_squared_error(const RgbPicture& a, const RgbPicture& b);
