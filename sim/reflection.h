#pragma once
#include <cstdint>

// Reflects one coordinate of a spot off the two walls of its axis, which lie
// half a dot inside the edges: at `margin` and at `extent - margin`. A wall
// that is hit mirrors the position about itself and points the velocity back
// inside; this repeats until a pass reflects nothing.
//
// The repetition is bounded: a position that has not settled after
// kExactReflectionPasses passes (thrown dozens of widths beyond a wall, or
// infinite, or in an area no wider than a dot) is folded back with a
// remainder, or placed at the centre where no position between the walls
// exists. Every position within kExactReflectionPasses free widths of the
// area gets exactly the repeated reflection.
constexpr int kExactReflectionPasses = 64;

void reflect_axis(double& position, double& velocity, double margin, int32_t extent);
