// print_defaults.exe WIDTHxHEIGHT: the thirteen settings, one name=text line
// each, that a new engine holds after taking the defaults for that area,
// computed by the saver's own code as the Windows build compiles it. The
// end-to-end tests compare what the saver stores and shows with these.
#include <cstdio>

#include "engine/engine_settings.h"
#include "sim/spot_field.h"

namespace {

void print_setting(const char* name, const char* text, void*) { std::printf("%s=%s\n", name, text); }

}  // namespace

int main(int argc, char** argv) {
    int width = 0, height = 0;
    char end = 0;
    if (argc != 2 || std::sscanf(argv[1], "%dx%d%c", &width, &height, &end) != 2) {
        std::fprintf(stderr, "usage: print_defaults WIDTHxHEIGHT\n");
        return 2;
    }
    EngineSettings engine;
    SpotField field;
    field.apply_area_defaults(ScreenRect{0, 0, width, height});
    visit_engine_settings(engine, field, print_setting, nullptr);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
