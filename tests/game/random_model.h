// The generator's sequence computed on its own, so the tests can foresee every draw of a run.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cmath>
#include <cstdint>

#include "game/board.h"

// The state after one draw.
inline std::uint32_t NextState(std::uint32_t state) {
  return static_cast<std::uint32_t>((std::uint64_t{state} * 16598013u + 12820163u) & 0xFFFFFFu);
}

inline std::uint32_t Advance(std::uint32_t state, long draws) {
  for (long i = 0; i < draws; ++i) state = NextState(state);
  return state;
}

// Draws one value from `state` and picks floor(u * range) with the exact product.
inline int DrawPick(std::uint32_t& state, int range) {
  state = NextState(state);
  return static_cast<int>(std::floor(state / 16777216.0 * range));
}

// The state at the first menu: the title's 501 points and the menu's 1000, three draws each.
inline constexpr std::uint32_t kStartState = 327680;
inline std::uint32_t StateAtFirstGame() { return Advance(kStartState, 1503 + 3000); }

// The deal read straight off the raw sequence, with the number of values each pick threw away.
struct ExpectedDeal {
  Board board;
  std::uint32_t after = 0;
  int rejected[15] = {};  // per row's bomb pick
  int rejectedA = 0;
  int rejectedB = 0;
  int rowTwelveTwos = 0;  // 2s thrown away by row 12, the value only that row rejects
  int diagonalA = 0;      // of rejectedA, values thrown away for a bomb on that diagonal cell
};

inline ExpectedDeal Foresee(std::uint32_t state) {
  ExpectedDeal d;
  for (int r = 2; r <= 14; ++r) {
    int c;
    while ((c = DrawPick(state, r == 2 ? 14 : 15)) < (r == 12 ? 3 : 2)) {
      ++d.rejected[r];
      if (c == 2) ++d.rowTwelveTwos;
    }
    d.board.bombColumn[r] = static_cast<std::int16_t>(c);
  }
  for (int which = 0; which < 2; ++which) {
    int k;
    int& rejected = which == 0 ? d.rejectedA : d.rejectedB;
    while ((k = DrawPick(state, 14)) < 3 || d.board.bombColumn[k] == k) {
      ++rejected;
      if (which == 0 && k >= 3) ++d.diagonalA;
    }
    (which == 0 ? d.board.teleportA : d.board.teleportB) = static_cast<std::int16_t>(k);
  }
  d.after = state;
  return d;
}
