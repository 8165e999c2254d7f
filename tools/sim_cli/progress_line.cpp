#include "tools/sim_cli/progress_line.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace {

double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string clock_text(double seconds) {
    const long long whole = static_cast<long long>(seconds + 0.5);
    char text[48];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

}  // namespace

std::string progress_text(int64_t done, int64_t total, double elapsed) {
    char text[96];
    std::snprintf(text, sizeof text, "%lld/%lld frames", static_cast<long long>(done), static_cast<long long>(total));
    std::string line = text;
    if (done > 0 && elapsed > 0) {
        const double rate = static_cast<double>(done) / elapsed;
        std::snprintf(text, sizeof text, ", %.1f fps, ", rate);
        line += text;
        line += clock_text(static_cast<double>(total - done) / rate) + " left";
    }
    return line;
}

ProgressLine::ProgressLine(std::FILE* out, bool enabled, Clock clock)
    : out_(out), enabled_(enabled), clock_(std::move(clock)) {
    if (enabled_) start_ = clock_();
}

ProgressLine ProgressLine::for_terminal(std::FILE* out) {
    const bool terminal = isatty(fileno(out)) == 1 && std::getenv("CI") == nullptr;
    return ProgressLine(out, terminal, steady_seconds);
}

void ProgressLine::update(int64_t done, int64_t total) {
    if (!enabled_) return;
    const double now = clock_();
    if (drawn_ && now - last_draw_ < kRedrawInterval) return;
    if (!drawn_ && now - start_ < kRedrawInterval) return;  // a short render shows nothing
    last_draw_ = now;
    drawn_ = true;
    std::fprintf(out_, "\r\033[Kpellidrift-sim: %s", progress_text(done, total, now - start_).c_str());
    std::fflush(out_);
}

void ProgressLine::finish() {
    if (!drawn_) return;
    std::fputs("\r\033[K", out_);
    std::fflush(out_);
    drawn_ = false;
}
