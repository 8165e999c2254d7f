#pragma once
#include <array>

#include "sim/colour.h"

constexpr int kRampSize = 50;

// The 50 colours of the speed ramp, from `from` toward `toward` in steps of
// 2 percent: each component is accumulated by repeated addition in double
// arithmetic and truncated, so pen 0 is `from` and pen 49 is 98 percent of
// the way.
std::array<Colour, kRampSize> ramp_colours(Colour from, Colour toward);
