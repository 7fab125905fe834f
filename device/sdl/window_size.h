// The first window's size: the largest whole multiple of 640 x 480 whose frame fits the desktop; and
// whether a kept window place is still on a screen.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// `usableWidth` x `usableHeight`: the desktop less its panels; `frameWidth` and `frameHeight`: what
// the window manager's frame adds around the picture (0 before it is known). At least 1.
int FirstWindowScale(int usableWidth, int usableHeight, int frameWidth, int frameHeight);

struct ScreenArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Whether a window at `window` shows enough of itself on one of the `count` screens to be taken hold of:
// 32 x 32 pixels of it, or all of it when it is smaller.
bool OnSomeScreen(const ScreenArea& window, const ScreenArea* screens, int count);

// A kept window's size as it may open on a desktop whose usable area is `usable`: no side larger than
// the desktop's, so that a size saved on a larger desktop (or written by hand) never opens a window
// the desktop cannot show. Its place is checked apart, by OnSomeScreen.
ScreenArea FitKeptSize(const ScreenArea& window, const ScreenArea& usable);
