// The pictures the game captures as images.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/screen.h"
#include "game/board.h"
#include "game/game.h"

void DrawWalkerPicture() {
  FillBox(0, 0, 30, 30, 15);
  DrawCircle(15, 10, 3, 0);
  DrawLine(15, 13, 15, 20, 0);
  DrawLine(15, 20, 20, 25, 0);
  DrawLine(15, 20, 10, 25, 0);
  DrawLine(15, 16, 10, 13, 0);
  DrawLine(15, 16, 20, 13, 0);
}

namespace {

// Each picture is captured and at once wiped by XOR, so the next one draws on black.
void CaptureAndWipe(int x, int y, ImageStore& store) {
  CaptureImage(x, y, x + 30, y + 30, store);
  PutImageXor(x, y, store);
}

void DrawTombstonePicture() {
  FillBox(60, 60, 90, 90, 4);
  DrawLine(63, 65, 70, 65, 15);  // R
  DrawLine(63, 65, 63, 85, 15);
  DrawLine(70, 65, 63, 75, 15);
  DrawLine(63, 75, 70, 85, 15);
  DrawLine(73, 65, 79, 65, 15);  // I
  DrawLine(73, 85, 79, 85, 15);
  DrawLine(76, 65, 76, 85, 15);
  DrawLine(82, 65, 82, 85, 15);  // P
  DrawBox(82, 65, 87, 75, 15);
}

// The blue bar covers only the right 21 columns; stray star points left of it become part of the image.
void DrawTeleportPicture() {
  FillBox(619, 1, 639, 31, 1);
  DrawLine(624, 6, 624, 26, 15);
  DrawLine(617, 6, 631, 6, 15);
}

void DrawBombPicture() {
  DrawCircle(45, 45, 10, 6);
  DrawLine(50, 40, 54, 36, 6);  // fuse
  FloodFill(45, 45, 6);
  DrawCircle(56, 36, 2, 14);  // spark
  FloodFill(56, 36, 14);
  DrawLine(43, 41, 43, 49, 0);  // B
  DrawLine(43, 41, 47, 41, 0);
  DrawLine(43, 49, 47, 49, 0);
  DrawLine(47, 41, 47, 44, 0);
  DrawLine(47, 44, 44, 45, 0);
  DrawLine(44, 45, 47, 46, 0);
  DrawLine(47, 46, 47, 49, 0);
}

}  // namespace

void BuildGameImages(GameState& game) {
  game.tombstoneImage = ImageStore{};
  DrawTombstonePicture();
  CaptureAndWipe(60, 60, game.tombstoneImage);
  game.teleportImage = ImageStore{};
  DrawTeleportPicture();
  CaptureAndWipe(609, 1, game.teleportImage);
  game.bombImage = ImageStore{};
  DrawBombPicture();
  CaptureAndWipe(30, 30, game.bombImage);
  game.walkerImage = ImageStore{};
  DrawWalkerPicture();
  CaptureAndWipe(0, 0, game.walkerImage);
}
