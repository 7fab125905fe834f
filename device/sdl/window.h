// What the game's entry tells the window back end, without seeing SDL.
#pragma once

#include <string>

// PrintScreen and F12 save screenshot-NNNN.png into this folder.
void SetScreenshotFolder(std::string folder);

// How the window opens: fullscreen or not, and at scale x 640 x 480 (0: the largest that fits).
void SetWindowStart(bool fullscreen, int scale);

// No sound at all: tones and the bell keep their time but stay silent.
void SetMuted(bool muted);
