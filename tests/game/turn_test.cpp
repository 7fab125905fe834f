// One turn on a state set by hand: the exit's score and life stop at 32767 rather than wrapping.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <memory>

#include "device/input.h"
#include "device/screen.h"
#include "game/board.h"

TEST(Turn, ExitVisitStopsScoreAndLivesAt32767) {
  struct Case {
    std::int16_t score, lives, scoreAfter, livesAfter;
  } cases[] = {
      {0, 10, 100, 11},
      {32667, 32766, 32767, 32767},
      {32700, 32767, 32767, 32767},
      {32767, 5, 32767, 6},
  };
  ResetScreen();
  ResetInput();
  SetScreenMode(12);
  auto game = std::make_unique<GameState>();
  BuildGameImages(*game);
  for (const Case& c : cases) {
    SCOPED_TRACE("score " + std::to_string(c.score) + ", lives " + std::to_string(c.lives));
    ClearScreen();
    DealBoard(*game);
    game->score = c.score;
    game->lives = c.lives;
    game->playerX = 60;
    game->playerY = 330;
    EXPECT_EQ(PlayTurn(*game), TurnEvent::Exit);
    EXPECT_EQ(game->score, c.scoreAfter);
    EXPECT_EQ(game->lives, c.livesAfter);
  }
}
