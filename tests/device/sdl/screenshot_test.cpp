// The screenshot keys' file: mode 12 as it is in the palette colours, mode 7 at 4:3 as the window shows it.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/sdl/screenshot.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "device/screen.h"

namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<png_byte> rgb;
  std::uint32_t At(int x, int y) const {
    const png_byte* p = &rgb[3 * (static_cast<std::size_t>(y) * width + x)];
    return p[0] << 16 | p[1] << 8 | p[2];
  }
};

Picture Read(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Picture picture;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << "cannot read " << path;
    return picture;
  }
  image.format = PNG_FORMAT_RGB;
  picture.width = image.width;
  picture.height = image.height;
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) << path;
  return picture;
}

std::uint32_t Colour(int number) { return kPalette[number][0] << 16 | kPalette[number][1] << 8 | kPalette[number][2]; }

struct ShotCase {
  const char* name;
  int width, height;  // the frame
  int shotWidth, shotHeight;
  // A block of colour 14 on blue at frame pixels [0, blockWidth) x [0, blockHeight) shows in the
  // screenshot at [0, shotBlockWidth) x [0, shotBlockHeight); a scaled picture may blend the two
  // rows at its lower edge.
  int blockWidth, blockHeight, shotBlockWidth, shotBlockHeight;
  bool indexed;  // saved in the palette's 16 colours
};

// clang-format off
const ShotCase kShotCases[] = {
  {"Mode12AsItIs", 640, 480, 640, 480, 8, 16, 8, 16, true},
  {"Mode7At4To3", 320, 200, 640, 480, 4, 5, 8, 12, false},
};
// clang-format on

class ScreenshotTest : public testing::TestWithParam<ShotCase> {};

TEST_P(ScreenshotTest, HasThePictureShape) {
  const ShotCase& c = GetParam();
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(c.width) * c.height, 1);
  for (int y = 0; y < c.blockHeight; ++y)
    for (int x = 0; x < c.blockWidth; ++x) frame[y * c.width + x] = 14;
  std::string path = testing::TempDir() + "screenshot-" + c.name + ".png";
  std::string error;
  ASSERT_TRUE(WriteScreenshot(path, frame.data(), c.width, c.height, error)) << error;

  png_image header{};
  header.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&header, path.c_str()));
  EXPECT_EQ((header.format & PNG_FORMAT_FLAG_COLORMAP) != 0, c.indexed) << "indexed or not";
  png_image_free(&header);

  Picture shot = Read(path);
  std::filesystem::remove(path);
  ASSERT_EQ(shot.width, c.shotWidth);
  ASSERT_EQ(shot.height, c.shotHeight);
  for (int y = 0; y < c.shotHeight; y += (y < c.shotBlockHeight + 1 ? 1 : 37))
    for (int x = 0; x < c.shotWidth; x += (x < c.shotBlockWidth + 1 ? 1 : 41)) {
      if (!c.indexed && (y == c.shotBlockHeight - 1 || y == c.shotBlockHeight)) continue;  // a blend may show here
      bool inBlock = x < c.shotBlockWidth && y < c.shotBlockHeight;
      ASSERT_EQ(shot.At(x, y), Colour(inBlock ? 14 : 1)) << "screenshot pixel " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Window, ScreenshotTest, testing::ValuesIn(kShotCases),
                         [](const testing::TestParamInfo<ShotCase>& info) { return std::string(info.param.name); });

TEST(Screenshot, UnwritableFolderSaysWhichFile) {
  std::vector<std::uint8_t> frame(320 * 200, 0);
  std::string error;
  EXPECT_FALSE(WriteScreenshot("/nonexistent-folder/screenshot-0001.png", frame.data(), 320, 200, error));
  EXPECT_NE(error.find("/nonexistent-folder/screenshot-0001.png"), std::string::npos) << error;
}

}  // namespace
