// Frames to window pixels: every colour exact, odd widths, sharp scaling by whole and broken factors.
#include <gtest/gtest.h>

#include <vector>

#include "device/frame_convert.h"
#include "device/screen.h"

namespace {

std::uint32_t Expected(int colour) {
  return 0xFF000000u | kPalette[colour][0] << 16 | kPalette[colour][1] << 8 | kPalette[colour][2];
}

TEST(ConvertFrame, EveryPairOfColoursAndAnOddWidth) {
  // 57 x 16: each row pairs every colour with every other, through rounds of 16 and an odd tail.
  const int width = 57, height = 16;
  std::vector<std::uint8_t> frame(width * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) frame[y * width + x] = static_cast<std::uint8_t>(x % 2 ? y : x / 2 % 16);
  std::vector<std::uint32_t> out(width * height, 0);
  ConvertFrame(frame.data(), width, height, out.data(), width);
  for (int i = 0; i < width * height; ++i) ASSERT_EQ(out[i], Expected(frame[i])) << "pixel " << i;
}

TEST(ScaleFrame, WholeFactorsCopyPixelsAndLeaveThePitchAlone) {
  const std::uint8_t frame[] = {1, 14, 4, 15};  // 2 x 2
  const int pitch = 8;                          // 6 x 4 wanted, 2 spare pixels per row
  std::vector<std::uint32_t> out(pitch * 4, 7);
  ScaleFrame(frame, 2, 2, 6, 4, out.data(), pitch);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < pitch; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      EXPECT_EQ(out[y * pitch + x], x < 6 ? Expected(frame[y / 2 * 2 + x / 3]) : 7u);
    }
}

// Five rows on twelve (the 2.4 of mode 7's 200 rows on 480): each row first doubled, then the
// rows that fall between two are blended, so every row keeps its own colour somewhere.
TEST(ScaleFrame, BrokenFactorsBlendOnlyTheRowsBetween) {
  const std::uint8_t frame[] = {1, 14, 4, 15, 2};  // 1 x 5
  struct Row {
    int first, second, weight;  // weight of `second` in 1/256
  } rows[12] = {{0, 0, 0}, {0, 0, 0},   {0, 1, 149}, {1, 1, 0},   {1, 2, 64}, {2, 2, 0},
                {2, 2, 0}, {2, 3, 192}, {3, 3, 0},   {3, 4, 107}, {4, 4, 0},  {4, 4, 0}};
  std::vector<std::uint32_t> out(12);
  ScaleFrame(frame, 1, 5, 1, 12, out.data(), 1);
  for (int y = 0; y < 12; ++y) {
    SCOPED_TRACE(y);
    std::uint32_t a = Expected(frame[rows[y].first]), b = Expected(frame[rows[y].second]), want = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
      want |= (((a >> shift & 255) * (256 - rows[y].weight) + (b >> shift & 255) * rows[y].weight) >> 8) << shift;
    EXPECT_EQ(out[y], want);
  }
}

}  // namespace
