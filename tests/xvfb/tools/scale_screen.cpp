// The runner's screen as the window shows it in a space of a given size: scaled_window_test.sh
// compares the window's picture with this, pixel for pixel.
// SPDX-License-Identifier: GPL-2.0-or-later
//
// Usage: vantorisk_scale_screen SCREEN.png WIDTH HEIGHT sharp|integer|smooth OUT.png
// Prints the picture's place in the space as WxH+X+Y and writes the picture alone to OUT.png.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device/backend_kit/frame_convert.h"
#include "device/backend_kit/png_file.h"
#include "device/screen.h"

namespace {

int Refuse(const std::string& message) {
  std::fprintf(stderr, "vantorisk_scale_screen: %s\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) return Refuse("usage: vantorisk_scale_screen SCREEN.png WIDTH HEIGHT sharp|integer|smooth OUT.png");
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, argv[1])) return Refuse(std::string(argv[1]) + ": " + image.message);
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
    return Refuse(std::string(argv[1]) + ": " + image.message);
  int width = static_cast<int>(image.width), height = static_cast<int>(image.height);
  // Back to colour numbers: the runner writes the palette's exact colours.
  std::vector<std::uint8_t> screen(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < screen.size(); ++i) {
    int colour = 0;
    while (colour < 16 && std::memcmp(kPalette[colour], &rgb[3 * i], 3) != 0) ++colour;
    if (colour == 16) return Refuse(std::string(argv[1]) + " has a colour outside the palette");
    screen[i] = static_cast<std::uint8_t>(colour);
  }
  std::string rule = argv[4];
  FitRule fit = rule == "integer" ? FitRule::WholeOnly : rule == "smooth" ? FitRule::Smooth : FitRule::Sharp;
  if (rule != "sharp" && rule != "integer" && rule != "smooth") return Refuse("no rule '" + rule + "'");
  PictureFit place = FitPicture(std::atoi(argv[2]), std::atoi(argv[3]), fit);
  if (place.width < 1 || place.height < 1) return Refuse("no picture fits that space");
  std::vector<std::uint32_t> picture(static_cast<std::size_t>(place.width) * place.height);
  ScaleFrame(screen.data(), width, height, place.width, place.height, picture.data(), place.width);
  std::string error;
  if (!WriteRgbPng(argv[5], picture.data(), place.width, place.height, error)) return Refuse(error);
  std::printf("%dx%d+%d+%d\n", place.width, place.height, place.x, place.y);
  return 0;
}
