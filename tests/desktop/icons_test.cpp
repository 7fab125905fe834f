// The menu icons drawn at build time: the walker picture at every size, sharp above its own size,
// and below it the figure filling the icon with every line kept, nothing added and its head open.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device/screen.h"
#include "game/game.h"
#include "tests/support/png_read.h"

namespace {

constexpr int kSide = 31;

bool Black(const Png& png, int x, int y) {
  png_color c = png.palette[png.At(x, y)];
  return c.red == 0 && c.green == 0 && c.blue == 0;
}

// The rows of the icon with a black pixel in them.
int RowsWithInk(const Png& icon) {
  int rows = 0;
  for (int v = 0; v < icon.height; ++v) {
    for (int u = 0; u < icon.width; ++u) {
      if (Black(icon, u, v)) {
        ++rows;
        break;
      }
    }
  }
  return rows;
}

// The white pixels of a square icon that the white around the figure does not reach.
int EnclosedWhite(const Png& icon) {
  const int size = icon.width;
  std::vector<bool> outside(size * size);
  std::vector<int> todo;
  for (int i = 0; i < size; ++i)
    for (int p : {i, (size - 1) * size + i, i * size, i * size + size - 1}) todo.push_back(p);
  while (!todo.empty()) {
    int p = todo.back();
    todo.pop_back();
    if (outside[p] || Black(icon, p % size, p / size)) continue;
    outside[p] = true;
    if (p % size > 0) todo.push_back(p - 1);
    if (p % size < size - 1) todo.push_back(p + 1);
    if (p >= size) todo.push_back(p - size);
    if (p < size * (size - 1)) todo.push_back(p + size);
  }
  int inside = 0;
  for (int p = 0; p < size * size; ++p) inside += !outside[p] && !Black(icon, p % size, p / size);
  return inside;
}

// The smallest rectangle around the figure's black pixels in the drawn picture: left, top, right, bottom.
struct Bounds {
  int left, top, right, bottom;
};

Bounds FigureBounds() {
  Bounds b{kSide, kSide, -1, -1};
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      if (PixelAt(x, y) == 0) {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
      }
  return b;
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
  // Smaller than the picture: the icon shows the square around the figure, with a pixel to spare,
  // or as many picture pixels as it has where that is more.
  auto [left, top, right, bottom] = FigureBounds();
  const int side = std::max(size, std::max(right - left, bottom - top) + 2);
  const int x0 = (left + right + 1 - side) / 2, y0 = (top + bottom + 1 - side) / 2;
  ASSERT_TRUE(x0 <= left && y0 <= top && right < x0 + side && bottom < y0 + side) << "the figure is cut off";
  auto black = [&](int x, int y) {
    x += x0;
    y += y0;
    return x >= 0 && y >= 0 && x < kSide && y < kSide && PixelAt(x, y) == 0;
  };
  // Each black pixel of the figure leaves black where it lands, and each black icon pixel has a
  // black picture pixel under it. Icon pixel u covers the square's pixels [u * side / size, (u + 1) * side / size).
  auto cell = [&](int x) {
    int u = 0;
    while ((u + 1) * side / size <= x) ++u;
    return u;
  };
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      if (black(x, y)) {
        ASSERT_TRUE(Black(icon, cell(x), cell(y))) << "picture pixel " << x0 + x << "," << y0 + y << " is lost";
      }
  for (int v = 0; v < size; ++v)
    for (int u = 0; u < size; ++u) {
      if (!Black(icon, u, v)) continue;
      bool under = false;
      for (int y = v * side / size; y < (v + 1) * side / size; ++y)
        for (int x = u * side / size; x < (u + 1) * side / size; ++x) under = under || black(x, y);
      ASSERT_TRUE(under) << "icon pixel " << u << "," << v << " is black over white";
    }
  // Readable at that size: the figure stands over most of the icon's height, and its head is still
  // a ring, white inside (white that the white around the figure does not reach).
  int rows = RowsWithInk(icon);
  EXPECT_GE(4 * rows, 3 * size) << "the figure stands over only " << rows << " of the icon's " << size << " rows";
  EXPECT_GT(EnclosedWhite(icon), 0) << "the head is filled in";
}

INSTANTIATE_TEST_SUITE_P(Desktop, IconTest, testing::Values(16, 22, 24, 32, 48, 64, 128, 256, 512),
                         [](const testing::TestParamInfo<int>& info) { return "Size" + std::to_string(info.param); });

}  // namespace
