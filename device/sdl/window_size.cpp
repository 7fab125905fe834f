// The first window's size, frame included, within the desktop's usable area.
#include "device/sdl/window_size.h"

#include <algorithm>

int FirstWindowScale(int usableWidth, int usableHeight, int frameWidth, int frameHeight) {
  return std::max(1, std::min((usableWidth - frameWidth) / 640, (usableHeight - frameHeight) / 480));
}
