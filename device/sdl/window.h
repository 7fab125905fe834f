// What the game's entry tells the window back end, without seeing SDL.
#pragma once

#include <string>

// PrintScreen and F12 save screenshot-NNNN.png into this folder.
void SetScreenshotFolder(std::string folder);

// How the window opens: fullscreen or not, and at scale x 640 x 480 (0: the largest that fits).
void SetWindowStart(bool fullscreen, int scale);

// Fullscreen and windows larger than the picture: filled at 4:3 with blending, instead of the
// largest whole multiple of 640 x 480 with black bars.
void SetSmoothScaling(bool smooth);

// No sound at all: tones and the bell keep their time but stay silent.
void SetMuted(bool muted);
