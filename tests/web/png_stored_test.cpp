// The page's screenshot PNG: read back by libpng, it is the frame with the game's palette, as the
// window's screenshot of the same screen is, and about as small.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "device/backend_kit/png_file.h"
#include "device/screen.h"
#include "device/web/png_stored.h"
#include "tests/support/png_read.h"
#include "tests/support/replay.h"

namespace {

Png ReadBack(const std::vector<std::uint8_t>& png, const std::string& folder) {
  std::string path = folder + "/page.png";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
  return ReadPng(path);
}

void ExpectSamePng(const Png& page, const Png& window) {
  ASSERT_EQ(page.width, window.width);
  ASSERT_EQ(page.height, window.height);
  ASSERT_EQ(page.palette.size(), window.palette.size());
  for (std::size_t i = 0; i < page.palette.size(); ++i) {
    EXPECT_EQ(page.palette[i].red, window.palette[i].red) << "palette entry " << i;
    EXPECT_EQ(page.palette[i].green, window.palette[i].green) << "palette entry " << i;
    EXPECT_EQ(page.palette[i].blue, window.palette[i].blue) << "palette entry " << i;
  }
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      ASSERT_EQ(page.At(x, y), window.At(x, y)) << "the first differing pixel is " << x << "," << y;
}

}  // namespace

// Made-up frames: one too small for a match, one of noise that matches little, one of long runs
// and repeated rows whose matches reach 258 bytes and the window's far end.
TEST(PagePng, IsTheWindowsPictureAndPalette) {
  TempFolder folder;
  struct Case {
    const char* what;
    int width, height;
    std::uint8_t (*colour)(std::size_t i, int width);
  };
  const Case cases[] = {
      {"3 x 2", 3, 2, [](std::size_t i, int) { return static_cast<std::uint8_t>(i * 5 % 16); }},
      {"noise", 640, 480, [](std::size_t i, int) { return static_cast<std::uint8_t>((i * 2654435761u >> 13) % 16); }},
      {"stripes", 640, 480,
       [](std::size_t i, int width) { return static_cast<std::uint8_t>((i % width / 300 + i / width / 50) % 16); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(c.width) * c.height);
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = c.colour(i, c.width);
    std::string error, windowPath = folder.path + "/window.png";
    ASSERT_TRUE(WritePng(windowPath, frame.data(), c.width, c.height, error)) << error;
    Png page = ReadBack(EncodeIndexedPng(frame.data(), c.width, c.height), folder.path);
    ExpectSamePng(page, ReadPng(windowPath));
    EXPECT_EQ(page.indexes, frame);
    ASSERT_EQ(page.palette.size(), 16u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(page.palette[i].red, kPalette[i][0]) << i;
  }
}

// The menu and the board, as the game draws them: the same PNG as the window's, within a few
// kilobytes of its size, where stored blocks took 300 KB.
TEST(PagePng, GameScreensAreSmall) {
  for (const char* script : {"x", "x 1"}) {
    SCOPED_TRACE(script);
    TempFolder folder;
    Replay run = RunReplay(script);
    std::string error, windowPath = folder.path + "/window.png";
    ASSERT_TRUE(WritePng(windowPath, run.screen.data(), run.width, run.height, error)) << error;
    std::vector<std::uint8_t> png = EncodeIndexedPng(run.screen.data(), run.width, run.height);
    ExpectSamePng(ReadBack(png, folder.path), ReadPng(windowPath));
    auto windowSize = std::filesystem::file_size(windowPath);
    EXPECT_LT(png.size(), 16u * 1024) << "the page's PNG of " << run.width << " x " << run.height << " takes "
                                      << png.size() << " bytes, the window's " << windowSize;
    std::printf("%s: the page's PNG %zu bytes, the window's %ju\n", script, png.size(), std::uintmax_t(windowSize));
  }
}
