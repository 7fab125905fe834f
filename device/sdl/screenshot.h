// The window's screenshot: the last frame saved at the shape the window shows it.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <string>

// A 4:3 frame (mode 12) is saved as it is, in the exact palette colours; any other (mode 7's
// 320 x 200) is saved at 640 x 480 as the window draws it at that size. False, with `error` set,
// when the file cannot be written.
bool WriteScreenshot(const std::string& path, const std::uint8_t* frame, int width, int height, std::string& error);
