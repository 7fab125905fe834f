// The runner's frames show the first dealt board for one refresh before the first turn clears it.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "device/screen.h"
#include "tests/support/png_read.h"
#include "tests/support/replay.h"

namespace {

// The pixel shows this colour number of the palette.
bool Is(const Png& png, int x, int y, int colour) {
  // Compares the red, green and blue values behind the pixel's index, so the order of the PNG's
  // palette does not matter.
  png_color c = png.palette[png.At(x, y)];
  return c.red == kPalette[colour][0] && c.green == kPalette[colour][1] && c.blue == kPalette[colour][2];
}

}  // namespace

TEST(DealFlash, RunnerFramesShowTheFirstBoardOnce) {
  // Separate folders keep data files out of the directory listing below, which takes whatever it
  // finds as a frame.
  std::string folder = MakeTempFolder(), data = MakeTempFolder();
  std::string command =
      std::string(VANTORISK_REPLAY) + " --data-dir " + data + " --frames " + folder + " x 1 > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) paths.push_back(entry.path().string());
  // Directory iteration has no defined order. The positions checked at the end rely on file names
  // that sort in frame order.
  std::sort(paths.begin(), paths.end());
  // Also keeps the subtraction of 2 from an unsigned size below from wrapping.
  ASSERT_GE(paths.size(), 2u);

  const int bombColumn[15] = {0, 0, 10, 10, 9, 12, 6, 8, 3, 9, 12, 5, 11, 3, 11};
  std::vector<std::size_t> showing;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    Png f = ReadPng(paths[i]);
    // The probes reach x = 30 * 12 + 10 = 370, beyond the edge of a 320-pixel frame.
    if (f.width != 640) continue;
    bool board = Is(f, 30 * 11 + 20, 30 * 11 + 20, 1) && Is(f, 30 * 8 + 20, 30 * 8 + 20, 1);
    for (int r = 2; r <= 14; ++r) board = board && Is(f, 30 * bombColumn[r] + 10, 30 * r + 15, 6);
    if (board) {
      showing.push_back(i);
      EXPECT_TRUE(Is(f, 60, 200, 0)) << "the board flashes on a cleared screen, before the field";
    }
  }
  // Stops here when no frame matched, since the next line reads the first entry.
  ASSERT_EQ(showing.size(), 1u);
  EXPECT_EQ(showing[0], paths.size() - 2) << "the frame just before the first turn's";
}
