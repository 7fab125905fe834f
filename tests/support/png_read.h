// Reading the runner's indexed PNG screens back, for tests that check what it wrote.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

struct Png {
  int width = 0, height = 0;
  std::vector<png_color> palette;  // as stored in the file
  std::vector<std::uint8_t> indexes;
  std::uint8_t At(int x, int y) const { return indexes[y * width + x]; }
};

// The image with its own palette; a test failure names the file when it cannot be read.
Png ReadPng(const std::string& path);

// The colour number (0 to 15) a PNG colour stands for; a test failure, and 255, for one outside the palette.
std::uint8_t ColourNumber(const png_color& colour);
