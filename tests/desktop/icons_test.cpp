// The menu icons drawn at build time: the walker picture at every size, sharp above its own size,
// and below it with every line of the figure kept and nothing added.
#include <gtest/gtest.h>

#include <string>

#include "device/screen.h"
#include "game/game.h"
#include "tests/support/png_read.h"

namespace {

constexpr int kSide = 31;

bool Black(const Png& png, int x, int y) {
  png_color c = png.palette[png.At(x, y)];
  return c.red == 0 && c.green == 0 && c.blue == 0;
}

class IconTest : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ResetScreen();
    SetScreenMode(12);
    DrawWalkerPicture();
  }
  Png icon = ReadPng(std::string(VANTORISK_ICONS_DIR) + "/" + std::to_string(GetParam()) + "x" +
                     std::to_string(GetParam()) + "/apps/" VANTORISK_APP_ID ".png");
};

TEST_P(IconTest, ShowsTheWalkerPicture) {
  const int size = GetParam();
  ASSERT_EQ(icon.width, size);
  ASSERT_EQ(icon.height, size);
  if (size >= kSide) {
    // The centre of each picture pixel lands on an icon pixel of that pixel's colour.
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        int u = (2 * x + 1) * size / (2 * kSide), v = (2 * y + 1) * size / (2 * kSide);
        ASSERT_EQ(Black(icon, u, v), PixelAt(x, y) == 0)
            << "picture pixel " << x << "," << y << " at " << u << "," << v;
      }
    return;
  }
  // Smaller than the picture: each black picture pixel leaves black where it lands, and each
  // black icon pixel has a black picture pixel under it.
  // Icon pixel u covers the picture pixels [u * 31 / size, (u + 1) * 31 / size).
  auto cell = [size](int x) {
    int u = 0;
    while ((u + 1) * kSide / size <= x) ++u;
    return u;
  };
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      if (PixelAt(x, y) == 0) {
        ASSERT_TRUE(Black(icon, cell(x), cell(y))) << "picture pixel " << x << "," << y << " is lost";
      }
    }
  for (int v = 0; v < size; ++v)
    for (int u = 0; u < size; ++u) {
      if (!Black(icon, u, v)) continue;
      bool under = false;
      for (int y = v * kSide / size; y < (v + 1) * kSide / size; ++y)
        for (int x = u * kSide / size; x < (u + 1) * kSide / size; ++x) under = under || PixelAt(x, y) == 0;
      ASSERT_TRUE(under) << "icon pixel " << u << "," << v << " is black over white";
    }
}

INSTANTIATE_TEST_SUITE_P(Desktop, IconTest, testing::Values(16, 22, 24, 32, 48, 64, 128, 256, 512),
                         [](const testing::TestParamInfo<int>& info) { return "Size" + std::to_string(info.param); });

}  // namespace
