// The runner's frames show the first dealt board for one refresh before the first turn clears it.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "device/screen.h"
#include "tests/support/replay.h"

namespace {

struct Frame {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  bool Is(int x, int y, int colour) const {
    const std::uint8_t* p = &rgb[(y * width + x) * 3];
    return p[0] == kPalette[colour][0] && p[1] == kPalette[colour][1] && p[2] == kPalette[colour][2];
  }
};

Frame ReadFrame(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Frame frame;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << path << ": " << image.message;
    return frame;
  }
  image.format = PNG_FORMAT_RGB;
  frame.width = static_cast<int>(image.width);
  frame.height = static_cast<int>(image.height);
  frame.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, frame.rgb.data(), 0, nullptr)) ADD_FAILURE() << path << ": " << image.message;
  return frame;
}

}  // namespace

TEST(DealFlash, RunnerFramesShowTheFirstBoardOnce) {
  std::string folder = MakeTempFolder();
  std::string command = std::string(VANTORISK_REPLAY) + " --frames " + folder + " x 1 > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) paths.push_back(entry.path().string());
  std::sort(paths.begin(), paths.end());
  ASSERT_GE(paths.size(), 2u);

  const int bombColumn[15] = {0, 0, 10, 10, 9, 12, 6, 8, 3, 9, 12, 5, 11, 3, 11};
  std::vector<std::size_t> showing;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    Frame f = ReadFrame(paths[i]);
    if (f.width != 640) continue;
    bool board = f.Is(30 * 11 + 20, 30 * 11 + 20, 1) && f.Is(30 * 8 + 20, 30 * 8 + 20, 1);
    for (int r = 2; r <= 14; ++r) board = board && f.Is(30 * bombColumn[r] + 10, 30 * r + 15, 6);
    if (board) {
      showing.push_back(i);
      EXPECT_TRUE(f.Is(60, 200, 0)) << "the board flashes on a cleared screen, before the field";
    }
  }
  ASSERT_EQ(showing.size(), 1u);
  EXPECT_EQ(showing[0], paths.size() - 2) << "the frame just before the first turn's";
  std::filesystem::remove_all(folder);
}
