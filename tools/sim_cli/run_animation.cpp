#include "tools/sim_cli/run_animation.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "tools/sim_cli/encoder_thread.h"
#include "tools/sim_cli/frame_source.h"
#include "tools/sim_cli/ending_signals.h"
#include "tools/sim_cli/output_file.h"
#include "tools/sim_cli/png_writer.h"
#include "tools/sim_cli/progress_line.h"
#include "tools/sim_cli/video_encoder.h"

namespace {

// Frames waiting for the encoder: enough to keep both threads busy.
constexpr std::size_t kQueuedFrames = 4;

void print_setting(const char* name, const char* text, void*) { std::printf("%s=%s\n", name, text); }

int report(const std::string& message, int status) {
    std::fprintf(stderr, "pellidrift-sim: %s\n", message.c_str());
    return status;
}

std::string size_text(int32_t width, int32_t height) { return std::to_string(width) + "x" + std::to_string(height); }

// The text went out whole, or the failure is reported, with the cause of
// the write that failed.
bool write_standard_output(const std::string& text, std::string& error) {
    errno = 0;
    if (std::fputs(text.c_str(), stdout) >= 0) {
        errno = 0;
        if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    }
    const int cause = errno;
    error = std::string("cannot write to standard output: ") + std::strerror(cause != 0 ? cause : EIO);
    return false;
}

int render(const CliOptions& options) {
    std::string error;
    OutputFile png_file;
    OutputFile video_file;
    if (!options.png_path.empty() && !png_file.create(options.png_path, error)) return report(error, kExitUsage);
    if (!options.video_path.empty() && !video_file.create(options.video_path, error)) return report(error, kExitUsage);
    if (!png_file.target_path().empty() && png_file.target_path() == video_file.target_path())
        return report("--png and --video both name '" + png_file.target_path() + "': give each a file of its own",
                      kExitUsage);

    FrameSource source(options);

    std::unique_ptr<VideoEncoder> encoder;
    std::optional<EncoderThread> encoding;
    if (!options.video_path.empty()) {
        VideoSpec spec;
        spec.width = options.picture_width();
        spec.height = options.picture_height();
        spec.fps = options.fps;
        spec.palette = source.palette();
        spec.crf = options.crf;
        spec.preset = options.preset;
        encoder = make_video_encoder(options.video_format);
        const int descriptor = video_file.open_descriptor(error);
        if (descriptor < 0) return report(error, kExitUsage);
        if (!encoder->open(descriptor, video_file.reopenable_path(), spec, error))
            return report("cannot make '" + options.video_path + "': " + error, kExitUsage);
        encoding.emplace(*encoder, kQueuedFrames);
    }

    // Progress counts frames of the run: the settling ones as they are
    // drawn, the recorded ones as they are encoded.
    ProgressLine progress = ProgressLine::for_terminal(stderr);
    const auto show_progress = [&](int64_t done) {
        progress.update(done, options.steps);
        note_progress_line(progress.drawn());
    };
    const auto clear_progress = [&] {
        progress.finish();
        note_progress_line(false);
    };
    const int64_t settling = encoding ? options.first_frame - 1 : options.steps;
    const auto frames_done = [&](int64_t encoded) {
        return std::min<int64_t>(source.number(), settling) + encoded;
    };
    bool encoder_failed = false;
    while (source.number() < options.steps) {
        source.advance();
        if (encoding && source.number() >= options.first_frame) {
            IndexedFrame frame = encoding->take_buffer();
            source.picture(frame);
            if (!encoding->submit(std::move(frame))) {
                encoder_failed = true;
                break;
            }
        }
        show_progress(frames_done(encoding ? encoding->frames_encoded() : 0));
    }
    if (encoding) {
        const bool finished = !encoder_failed && encoding->finish(
                                                     [&](int64_t encoded) {
                                                         show_progress(frames_done(encoded));
                                                         return true;
                                                     },
                                                     ProgressLine::kRedrawInterval);
        clear_progress();
        if (!finished) return report("cannot make '" + options.video_path + "': " + encoding->error(), kExitFailure);
        if (!video_file.commit(error)) return report(error, kExitFailure);
        std::fprintf(stderr, "pellidrift-sim: wrote %s (%s, %d frames at %d fps, %d spots)\n",
                     options.video_path.c_str(), size_text(options.picture_width(), options.picture_height()).c_str(),
                     options.recorded_frames(), options.fps, source.field().spot_count());
    }
    clear_progress();

    if (options.dump) {
        if (!write_standard_output(source.seeded().dump_text(), error)) return report(error, kExitFailure);
    }

    if (!options.png_path.empty()) {
        IndexedFrame picture;
        source.picture(picture);
        const int descriptor = png_file.open_descriptor(error);
        if (descriptor < 0) return report(error, kExitFailure);
        if (!write_png(descriptor, picture, source.palette(), error))
            return report("cannot write '" + options.png_path + "': " + error, kExitFailure);
        if (!png_file.commit(error)) return report(error, kExitFailure);
        std::fprintf(stderr, "pellidrift-sim: wrote %s (%s, %d spots)\n", options.png_path.c_str(),
                     size_text(picture.width, picture.height).c_str(), source.field().spot_count());
    }
    return kExitOk;
}

}  // namespace

int run_defaults(const CliOptions& options) {
    EngineSettings engine;
    SpotField field;
    field.apply_area_defaults(ScreenRect{0, 0, options.width, options.height});
    visit_engine_settings(engine, field, print_setting, nullptr);
    return kExitOk;
}

int run_animation(const CliOptions& options) {
    try {
        return render(options);
    } catch (const std::bad_alloc&) {
        return report("not enough memory for " + size_text(options.picture_width(), options.picture_height()) +
                          " pictures",
                      kExitFailure);
    }
}
