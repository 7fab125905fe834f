// Indexed PNG input through libpng's simplified reader.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/png_read.h"

#include <gtest/gtest.h>

#include "device/screen.h"

// Decodes a PNG into palette indexes with their colour table, and maps such colours back to screen
// colour numbers by exact match; a failure is reported to the running test and the function still
// returns.
Png ReadPng(const std::string& path) {
  Png result;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << path << ": " << image.message;
    return result;
  }
  // A colormap format yields one byte per pixel, an index into RGB entries laid out like
  // png_color.
  image.format = PNG_FORMAT_RGB_COLORMAP;
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  result.indexes.resize(PNG_IMAGE_SIZE(image));
  // One-byte indexes can reach 256 entries, so the table starts at that size and is trimmed after
  // the read.
  std::vector<png_color> colours(256);
  if (!png_image_finish_read(&image, nullptr, result.indexes.data(), 0, colours.data())) {
    ADD_FAILURE() << path << ": " << image.message;
    return result;
  }
  colours.resize(image.colormap_entries);
  result.palette = colours;
  return result;
}

std::uint8_t ColourNumber(const png_color& colour) {
  for (int i = 0; i < 16; ++i)
    if (colour.red == kPalette[i][0] && colour.green == kPalette[i][1] && colour.blue == kPalette[i][2])
      return static_cast<std::uint8_t>(i);
  ADD_FAILURE() << "the colour (" << int{colour.red} << "," << int{colour.green} << "," << int{colour.blue}
                << ") is not one of the 16";
  return 255;
}
