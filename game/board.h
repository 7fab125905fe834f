// The state of one game: its images, score, lives, position and the hidden board, and the steps that use it.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "device/input.h"
#include "device/screen.h"

// The hidden layout of one deal: a bomb in every row 2 .. 14, two teleports on the diagonal.
struct Board {
  std::int16_t bombColumn[15] = {};  // indexed by row; entries 0 and 1 unused
  std::int16_t teleportA = 0;
  std::int16_t teleportB = 0;
};

// Everything PlayGame keeps while a game runs; nothing of it outlives the game.
struct GameState {
  ImageStore tombstoneImage;
  ImageStore teleportImage;
  ImageStore bombImage;
  ImageStore walkerImage;
  std::int16_t score = 0;
  std::int16_t lives = 0;
  float playerX = 0;
  float playerY = 0;
  Board board;
};

// Draws, captures and wipes the four pictures over whatever the screen shows.
void BuildGameImages(GameState& game);

// The start cell, one bomb per row, then teleportA and teleportB, each placed by XOR on the screen.
void DealBoard(GameState& game);

// What the tests of a turn found at the player's cell.
enum class TurnEvent { None, Exit, Bomb };

// One turn's screen up to the key read: the redraw, the teleport, exit and bomb tests, the walker
// and the status lines. On Exit or Bomb the turn stops there and a new board is due.
TurnEvent PlayTurn(GameState& game);

// The field each turn starts from: the star field, the board's frame and the exit cell with its E.
void DrawField();

// Moves the player for an arrow key; false for Escape, which ends the game.
bool ActOnKey(GameState& game, const KeyCode& key);
