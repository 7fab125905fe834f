// What the game's entry tells the window back end, without seeing SDL.
#pragma once

#include <string>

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

// Fullscreen and windows larger than the picture: filled at 4:3 with blending, instead of the
// largest whole multiple of 640 x 480 with black bars.
void SetSmoothScaling(bool smooth);

// No sound at all: tones and the bell keep their time but stay silent.
void SetMuted(bool muted);

// The recording played back, as the window's title names it ("VANTORISK II — playing back FILE");
// the title follows the journal on its own: recording, playing back, the keyboard taking over.
void SetPlaybackName(std::string file);
