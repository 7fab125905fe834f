// The pictures the game captures as images.
#include "device/screen.h"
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
