// The first window's size, frame included, within the desktop's usable area; a kept place checked against the screens.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/sdl/window_size.h"

#include <algorithm>

// Plain integer arithmetic on sizes and rectangles: a scale for a new window, a visibility test
// for a kept place, a clamp for a kept size.
int FirstWindowScale(int usableWidth, int usableHeight, int frameWidth, int frameHeight) {
  // 1920 x 1040 less a 10 x 40 frame gives min(1910 / 640, 1000 / 480) = 2.
  return std::max(1, std::min((usableWidth - frameWidth) / 640, (usableHeight - frameHeight) / 480));
}

bool OnSomeScreen(const ScreenArea& window, const ScreenArea* screens, int count) {
  int needWidth = std::min(window.width, 32);
  int needHeight = std::min(window.height, 32);
  for (int i = 0; i < count; ++i) {
    const ScreenArea& s = screens[i];
    // Negative when the two lie apart.
    int width = std::min(window.x + window.width, s.x + s.width) - std::max(window.x, s.x);
    int height = std::min(window.y + window.height, s.y + s.height) - std::max(window.y, s.y);
    // An empty window needs 0 pixels, which touching edges would meet, hence the tests above 0.
    if (width >= needWidth && height >= needHeight && width > 0 && height > 0) return true;
  }
  return false;
}

ScreenArea FitKeptSize(const ScreenArea& window, const ScreenArea& usable) {
  ScreenArea fitted = window;
  // A usable side of 0 or less sets no limit, so the kept one stands.
  if (usable.width > 0) fitted.width = std::min(window.width, usable.width);
  if (usable.height > 0) fitted.height = std::min(window.height, usable.height);
  return fitted;
}
