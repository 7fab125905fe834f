// Dealing a board: the start cell, one hidden bomb per row and the two teleports.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/board.h"
#include "device/input.h"
#include "device/random.h"
#include "device/screen.h"

namespace {

// floor(NextRandom() * range), drawn again while it is below `lowest`.
std::int16_t PickAtLeast(int range, int lowest) {
  int value;
  do value = PickRandom(range);
  while (value < lowest);
  return static_cast<std::int16_t>(value);
}

// A diagonal cell 3 .. 13 whose row does not hide its bomb on that same cell.
std::int16_t PickTeleport(const Board& board) {
  std::int16_t k;
  do k = PickAtLeast(14, 3);
  while (board.bombColumn[k] == k);
  return k;
}

}  // namespace

void DealBoard(GameState& game) {
  game.playerX = 420;
  game.playerY = 60;
  Board& board = game.board;
  board = Board{};
  for (int r = 2; r <= 14; ++r) {
    // Row 2 stops short of the start cell; row 12 keeps clear of the cell below the exit.
    int range = r == 2 ? 14 : 15;
    int lowest = r == 12 ? 3 : 2;
    board.bombColumn[r] = PickAtLeast(range, lowest);
    PutImageXor(30.0f * board.bombColumn[r], 30.0f * r, game.bombImage);
  }
  // The two may coincide; the second placement then wipes the first.
  board.teleportA = PickTeleport(board);
  PutImageXor(30.0f * board.teleportA, 30.0f * board.teleportA, game.teleportImage);
  board.teleportB = PickTeleport(board);
  PutImageXor(30.0f * board.teleportB, 30.0f * board.teleportB, game.teleportImage);
}
