// The turn loop: one game from the first board to the saved score.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstdint>

#include "device/input.h"
#include "device/random.h"
#include "device/screen.h"
#include "game/board.h"
#include "game/game.h"
#include "scores/scores.h"

namespace {

// Departure: score and lives stop at 32767 instead of wrapping to a negative value, so a long
// game never shows a negative score or ends for want of lives it has earned.
std::int16_t AddCapped(std::int16_t value, int amount) {
  int sum = value + amount;
  return static_cast<std::int16_t>(sum > 32767 ? 32767 : sum);
}

bool PlayerAt(const GameState& game, int column, int row) {
  return game.playerX == static_cast<float>(30 * column) && game.playerY == static_cast<float>(30 * row);
}

// The throw lands on any of the 169 cells, whatever lies there.
void ThrowIfOnTeleport(GameState& game, int k) {
  if (!PlayerAt(game, k, k)) return;
  Beep();
  LocateText(1, 1);
  PrintLine("Teleport!!!");
  SleepSeconds(2);
  game.playerX = static_cast<float>((PickRandom(13) + 2) * 30);
  game.playerY = static_cast<float>((PickRandom(13) + 2) * 30);
}

}  // namespace

void DrawField() {
  ClearScreen();
  DrawStarField(1000, 639, 479);
  DrawBox(60, 60, 450, 450, 15);
  FillBox(60, 330, 90, 360, 4);  // the exit cell with its E
  DrawLine(70, 335, 70, 355, 15);
  DrawLine(70, 335, 80, 335, 15);
  DrawLine(70, 345, 80, 345, 15);
  DrawLine(70, 355, 80, 355, 15);
}

TurnEvent PlayTurn(GameState& game) {
  DrawField();
  // teleportB first: a throw onto teleportA is thrown again, one onto teleportB is not.
  ThrowIfOnTeleport(game, game.board.teleportB);
  ThrowIfOnTeleport(game, game.board.teleportA);
  // The exit comes before the bombs, so a bomb dealt on the exit cell is never met.
  if (PlayerAt(game, 2, 11)) {
    game.score = AddCapped(game.score, 100);
    game.lives = AddCapped(game.lives, 1);
    return TurnEvent::Exit;
  }
  for (int r = 2; r <= 14; ++r) {
    if (!PlayerAt(game, game.board.bombColumn[r], r)) continue;
    game.lives = static_cast<std::int16_t>(game.lives - 1);
    Beep();
    LocateText(1, 1);
    PrintLine("You lose one live!!!");
    PutImageXor(game.playerX, game.playerY, game.tombstoneImage);
    SleepSeconds(0);  // the key that ends the wait is the new board's first move
    return TurnEvent::Bomb;
  }
  PutImageXor(game.playerX, game.playerY, game.walkerImage);
  LocateText(14, 65);
  PrintText("SCORE");
  PrintNumberLine(game.score);
  LocateText(19, 65);
  PrintText("LIVES");
  PrintNumberLine(game.lives);
  NoteFigure(game.playerX, game.playerY);  // the page says where; nothing is drawn
  return TurnEvent::None;
}

bool ActOnKey(GameState& game, const KeyCode& key) {
  if (key == ExtendedKey(75)) {
    if (game.playerX != 60) game.playerX = game.playerX - 30;
  } else if (key == ExtendedKey(77)) {
    if (game.playerX != 420) game.playerX = game.playerX + 30;
  } else if (key == ExtendedKey(80)) {
    if (game.playerY != 420) game.playerY = game.playerY + 30;
  } else if (key == ExtendedKey(72)) {
    if (game.playerY != 60) game.playerY = game.playerY - 30;
  } else if (key == CharKey(27)) {
    return false;
  }
  return true;
}

void PlayGame() {
  GameState game;  // the images and all of the game's state, released on both ways out
  BuildGameImages(game);
  game.score = 0;
  game.lives = 10;
  for (;;) {
    ClearScreen();
    if (game.lives < 1) {
      LocateText(1, 1);
      PrintLine("You lose!!!");
      SleepSeconds(0);  // the dismissing key reaches the name prompt
      SaveScore(game.score);
      return;
    }
    DealBoard(game);
    TurnEvent event;
    while ((event = PlayTurn(game)) == TurnEvent::None) {
      if (!ActOnKey(game, WaitKey())) {
        SaveScore(game.score);
        return;
      }
    }
  }
}
