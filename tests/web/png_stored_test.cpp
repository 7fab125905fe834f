// The page's screenshot PNG: read back by libpng, it is the frame with the game's palette.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "device/screen.h"
#include "device/web/png_stored.h"
#include "tests/support/png_read.h"

TEST(StoredPng, ReadsBackAsTheFrameWithThePalette) {
  // 640 x 480 takes several stored blocks of 65535 bytes; 3 x 2 takes one.
  for (auto [width, height] : {std::pair{3, 2}, std::pair{640, 480}}) {
    SCOPED_TRACE(width);
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>((i * 7 + i / width) % 16);
    std::vector<std::uint8_t> png = EncodeStoredPng(frame.data(), width, height);
    auto path = std::filesystem::temp_directory_path() / ("vantorisk-stored-" + std::to_string(width) + ".png");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    Png read = ReadPng(path.string());
    std::filesystem::remove(path);
    ASSERT_EQ(read.width, width);
    ASSERT_EQ(read.height, height);
    ASSERT_EQ(read.palette.size(), 16u);
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(read.palette[i].red, kPalette[i][0]) << i;
      EXPECT_EQ(read.palette[i].green, kPalette[i][1]) << i;
      EXPECT_EQ(read.palette[i].blue, kPalette[i][2]) << i;
    }
    EXPECT_EQ(read.indexes, frame);
  }
}
