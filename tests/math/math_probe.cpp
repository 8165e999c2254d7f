// Reads lines "exp|sin|cos HEX" (the argument's 64 bits in hex) and writes
// for each "RESULT ACCURATE FAST": the bits of sim_exp, sim_sin or sim_cos,
// of the accurate evaluation and of the fast one, "-" where that one does
// not apply or cannot decide. The checker compares them with mpmath.
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "sim/sim_math.h"

namespace {

void print_bits(double v) { std::printf(" %016" PRIx64, std::bit_cast<uint64_t>(v)); }

}  // namespace

int main() {
    using namespace sim_math_detail;
    char name[16];
    uint64_t bits = 0;
    while (std::scanf("%15s %" SCNx64, name, &bits) == 2) {
        const double x = std::bit_cast<double>(bits);
        const double ax = std::fabs(x);
        double fast = 0.0;
        bool fast_decided = false;
        bool accurate_applies = false;
        double accurate = 0.0;
        double result = 0.0;
        if (std::strcmp(name, "exp") == 0) {
            result = sim_exp(x);
            fast_decided = fast_exp(x, &fast);
            accurate_applies = x > -745.2 && x < 709.8;
            if (accurate_applies) accurate = accurate_exp(x);
        } else {
            const bool sine = std::strcmp(name, "sin") == 0;
            result = sine ? sim_sin(x) : sim_cos(x);
            const double sign = sine && x < 0 ? -1.0 : 1.0;
            fast_decided = sine ? fast_sin(ax, &fast) : fast_cos(ax, &fast);
            fast *= sign;
            accurate_applies = ax >= 0x1p-27 && ax <= 0x1.fffffffffffffp+1023;
            if (accurate_applies) accurate = sign * (sine ? accurate_sin(ax) : accurate_cos(ax));
        }
        std::printf("%016" PRIx64, std::bit_cast<uint64_t>(result));
        if (accurate_applies) print_bits(accurate); else std::printf(" -");
        if (fast_decided) print_bits(fast); else std::printf(" -");
        std::printf("\n");
    }
    return 0;
}
