// The line input's cursor: its blinking on the platform's clock and its underline over a frame.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/backend_kit/text_cursor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Whole blink halves since the restart; a moment computed as a boundary counts as past it.
double HalvesSince(const CursorBlink& blink, double now) {
  return std::floor((now - blink.since) / kCursorBlinkSeconds + 1e-9);
}

}  // namespace

void SetBlinkCursor(CursorBlink& blink, const TextCursor& cursor, double now) {
  if (cursor == blink.cursor) return;
  blink.cursor = cursor;
  blink.since = now;
}

bool CursorLit(const CursorBlink& blink, double now) {
  if (!blink.cursor.shown) return false;
  if (now <= blink.since) return true;
  return static_cast<long long>(HalvesSince(blink, now)) % 2 == 0;
}

double NextCursorChange(const CursorBlink& blink, double now) {
  if (!blink.cursor.shown) return std::numeric_limits<double>::infinity();
  if (now < blink.since) return blink.since + kCursorBlinkSeconds;
  return blink.since + (HalvesSince(blink, now) + 1) * kCursorBlinkSeconds;
}

void ComposePicture(const std::uint8_t* frame, int width, int height, const TextCursor& cursor, bool lit,
                    std::vector<std::uint8_t>& picture) {
  picture.assign(frame, frame + static_cast<std::size_t>(width) * height);
  if (!lit || !cursor.shown) return;
  int left = std::max(cursor.x, 0);
  int right = std::min(cursor.x + cursor.width, width);
  int top = std::max(cursor.y, 0);
  int bottom = std::min(cursor.y + cursor.height, height);
  for (int y = top; y < bottom; ++y)
    if (right > left)
      std::memset(picture.data() + static_cast<std::size_t>(y) * width + left, cursor.colour, right - left);
}
