#include "sim/colour_ramp.h"

#include "sim/truncate.h"

std::array<Colour, kRampSize> ramp_colours(Colour from, Colour toward) {
    double r = colour_red(from);
    double g = colour_green(from);
    double b = colour_blue(from);
    const double dr = static_cast<double>(static_cast<int>(colour_red(toward)) - static_cast<int>(colour_red(from))) * 0.02;
    const double dg = static_cast<double>(static_cast<int>(colour_green(toward)) - static_cast<int>(colour_green(from))) * 0.02;
    const double db = static_cast<double>(static_cast<int>(colour_blue(toward)) - static_cast<int>(colour_blue(from))) * 0.02;

    std::array<Colour, kRampSize> colours{};
    for (int i = 0; i < kRampSize; ++i) {
        colours[i] = make_colour(static_cast<uint32_t>(truncate_to_int32(r)), static_cast<uint32_t>(truncate_to_int32(g)),
                                 static_cast<uint32_t>(truncate_to_int32(b)));
        r = r + dr;
        g = g + dg;
        b = b + db;
    }
    return colours;
}
