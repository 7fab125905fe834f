// Frames to window pixels: every colour exact, odd widths, whole-factor scaling.
#include <gtest/gtest.h>

#include <vector>

#include "device/frame_convert.h"
#include "device/screen.h"

namespace {

std::uint32_t Expected(int colour) {
  return 0xFF000000u | kPalette[colour][0] << 16 | kPalette[colour][1] << 8 | kPalette[colour][2];
}

TEST(ConvertFrame, EveryPairOfColoursAndAnOddWidth) {
  // 17 x 16: each row pairs every colour with every other, and the odd last pixel goes alone.
  const int width = 17, height = 16;
  std::vector<std::uint8_t> frame(width * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) frame[y * width + x] = static_cast<std::uint8_t>(x % 2 ? y : x / 2 % 16);
  std::vector<std::uint32_t> out(width * height, 0);
  ConvertFrame(frame.data(), width, height, 1, 1, out.data(), width);
  for (int i = 0; i < width * height; ++i) ASSERT_EQ(out[i], Expected(frame[i])) << "pixel " << i;
}

TEST(ConvertFrame, ScalesByWholeFactorsIntoAWiderPitch) {
  const std::uint8_t frame[] = {1, 14, 4, 15};  // 2 x 2
  const int scaleX = 3, scaleY = 2, pitch = 8;    // 6 wide, with 2 spare pixels per row
  std::vector<std::uint32_t> out(pitch * 4, 7);
  ConvertFrame(frame, 2, 2, scaleX, scaleY, out.data(), pitch);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < pitch; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      EXPECT_EQ(out[y * pitch + x], x < 6 ? Expected(frame[y / scaleY * 2 + x / scaleX]) : 7u);
    }
}

}  // namespace
