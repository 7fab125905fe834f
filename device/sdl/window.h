// What the game's entry tells the window back end, without seeing SDL.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>

#include "device/backend_kit/frame_convert.h"

// PrintScreen and F12 save screenshot-NNNN.png into this folder.
void SetScreenshotFolder(std::string folder);

// How the window opens: fullscreen or not, and at scale x 640 x 480 (0: the largest that fits).
void SetWindowStart(bool fullscreen, int scale);

// A window's size and its place on the desktop (the top-left corner of its picture area).
struct WindowGeometry {
  int width = 0;
  int height = 0;
  bool placed = false;  // false: the desktop places it
  int x = 0;
  int y = 0;
};

// The first window at this size and place, as the last run left it, when no scale is asked for; a
// place off every screen there is now is left to the desktop.
void SetWindowRestore(const WindowGeometry& geometry);

// The window as it was when it closed: its size and place in a window (the last ones before it went
// fullscreen) and whether it was fullscreen. False when no window opened.
bool LastWindow(WindowGeometry& geometry, bool& fullscreen);

// How fullscreen and windows larger than the picture are filled (FitPicture's rule; Sharp unless set).
void SetFitRule(FitRule rule);

// No sound at all: tones and the bell keep their time but stay silent.
void SetMuted(bool muted);

// The recording played back, as the window's title names it ("VANTORISK II — playing back FILE");
// the title follows the journal on its own: recording, playing back, the keyboard taking over.
void SetPlaybackName(std::string file);
