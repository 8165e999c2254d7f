#pragma once

// The whole turn a spawned spot's direction is drawn from: 2 pi cut off
// after seven decimals, a little short of it. The direction of a draw d of
// the generator is d * kSpawnTurn * (the double nearest 1/32767), multiplied
// in that order.
constexpr double kSpawnTurn = 6.2831852;
