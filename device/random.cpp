// The one random generator and its state.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/random.h"

#include <cmath>

namespace {

std::uint32_t randomState = kRandomStart;

}  // namespace

float NextRandom() {
  randomState =
      static_cast<std::uint32_t>((std::uint64_t{randomState} * kRandomMultiplier + kRandomIncrement) & kRandomMask);
  // A state below 2^24 fits a float exactly, so the quotient never rounds up to 1.
  return static_cast<float>(randomState) / 16777216.0f;
}

// Floor matters for negative ranges: 0.5 * -3 gives -2, not -1.
int PickRandom(int range) { return static_cast<int>(std::floor(static_cast<double>(NextRandom()) * range)); }

std::uint32_t RandomState() { return randomState; }
// DrawStarField hands back an unmasked 32-bit state; the mask keeps its low 24 bits.
void SetRandomState(std::uint32_t state) { randomState = state & kRandomMask; }
void ResetRandom() { randomState = kRandomStart; }
