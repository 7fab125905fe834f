// The one random generator: a 24-bit linear congruential sequence that the whole program draws from.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

// state' = (state * kRandomMultiplier + kRandomIncrement) mod 2^24, starting from kRandomStart.
inline constexpr std::uint32_t kRandomMultiplier = 16598013u;
inline constexpr std::uint32_t kRandomIncrement = 12820163u;
inline constexpr std::uint32_t kRandomMask = 0xFFFFFFu;
inline constexpr std::uint32_t kRandomStart = 327680;

// The next value of the generator, in [0, 1).
float NextRandom();

// floor(NextRandom() * range), the product formed exactly.
int PickRandom(int range);

// The state as it stands, for drawing many values at once (the star field) and for the tests.
std::uint32_t RandomState();
void SetRandomState(std::uint32_t state);

// Back to kRandomStart.
void ResetRandom();
