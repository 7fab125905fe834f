// The line input's cursor as the back ends show it: lit and dark in turn from its last restart, and its
// underline over a copy of the frame.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/backend_kit/text_cursor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TextCursor Underline(int x, int y) {
  TextCursor cursor;
  cursor.shown = true;
  cursor.x = x;
  cursor.y = y;
  cursor.width = 8;
  cursor.height = 2;
  cursor.colour = 15;
  return cursor;
}

TEST(TextCursor, BlinksAboutAQuarterSecondEachWayFromItsRestart) {
  EXPECT_NEAR(kCursorBlinkSeconds, 0.2746, 0.0001);  // five ticks of the PC's clock
  CursorBlink blink;
  SetBlinkCursor(blink, Underline(8, 13), 10);
  const double p = kCursorBlinkSeconds;
  struct {
    double at;
    bool lit;
    double next;
  } cases[] = {
      {10, true, 10 + p},
      {10 + p * 0.99, true, 10 + p},
      {10 + p, false, 10 + 2 * p},
      {10 + p * 1.5, false, 10 + 2 * p},
      {10 + 2 * p, true, 10 + 3 * p},
      {10 + 7.5 * p, false, 10 + 8 * p},
      {9, true, 10 + p},  // before its restart (a clock read a little early): lit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    EXPECT_EQ(CursorLit(blink, c.at), c.lit);
    EXPECT_NEAR(NextCursorChange(blink, c.at), c.next, 1e-9);
  }
}

TEST(TextCursor, RestartsOnlyWhenItChangesAndNeverWakesWithoutOne) {
  CursorBlink blink;
  EXPECT_FALSE(CursorLit(blink, 0));
  EXPECT_TRUE(std::isinf(NextCursorChange(blink, 0)));
  SetBlinkCursor(blink, Underline(8, 13), 1);
  SetBlinkCursor(blink, Underline(8, 13), 1.2);  // the same cursor again: the blink goes on
  EXPECT_FALSE(CursorLit(blink, 1.3));
  SetBlinkCursor(blink, Underline(16, 13), 1.3);  // moved on by a typed character: lit again
  EXPECT_TRUE(CursorLit(blink, 1.3));
  SetBlinkCursor(blink, TextCursor{}, 1.4);
  EXPECT_FALSE(CursorLit(blink, 1.4));
  EXPECT_TRUE(std::isinf(NextCursorChange(blink, 1.4)));
}

TEST(TextCursor, DrawnOverACopyOfTheFrameOnly) {
  const int width = 16;
  const int height = 4;
  std::vector<std::uint8_t> frame(width * height, 1);
  std::vector<std::uint8_t> picture;
  ComposePicture(frame.data(), width, height, Underline(12, 2), true, picture);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bool under = y >= 2 && x >= 12;  // the underline's 8 x 2 cut at the frame's right edge
      EXPECT_EQ(picture[y * width + x], under ? 15 : 1) << x << "," << y;
    }
  }
  EXPECT_EQ(frame, std::vector<std::uint8_t>(width * height, 1)) << "the frame itself was drawn on";
  ComposePicture(frame.data(), width, height, Underline(12, 2), false, picture);
  EXPECT_EQ(picture, frame) << "a dark cursor was drawn";
  ComposePicture(frame.data(), width, height, Underline(-20, 9), true, picture);
  EXPECT_EQ(picture, frame) << "a cursor off the frame was drawn";
}

}  // namespace
