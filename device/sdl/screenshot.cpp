// The window's screenshot: 4:3 frames as they are, others through the window's own scaler.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/sdl/screenshot.h"

#include <vector>

#include "device/backend_kit/frame_convert.h"
#include "device/backend_kit/png_file.h"

bool WriteScreenshot(const std::string& path, const std::uint8_t* frame, int width, int height, std::string& error) {
  if (width * 3 == height * 4) return WritePng(path, frame, width, height, error);
  constexpr int kWidth = 640, kHeight = 480;
  std::vector<std::uint32_t> picture(kWidth * kHeight);
  ScaleFrame(frame, width, height, kWidth, kHeight, picture.data(), kWidth);
  return WriteRgbPng(path, picture.data(), kWidth, kHeight, error);
}
