// What the game's entry tells the window back end, without seeing SDL.
#pragma once

#include <string>

#include "device/host/frame_convert.h"

// PrintScreen and F12 save screenshot-NNNN.png into this folder.
void SetScreenshotFolder(std::string folder);

// How the window opens: fullscreen or not, and at scale x 640 x 480 (0: the largest that fits).
void SetWindowStart(bool fullscreen, int scale);

// How fullscreen and windows larger than the picture are filled (FitPicture's rule; Sharp unless set).
void SetFitRule(FitRule rule);

// No sound at all: tones and the bell keep their time but stay silent.
void SetMuted(bool muted);
