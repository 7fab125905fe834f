// Writing a screen of colour numbers as an indexed PNG in the exact palette colours, or a picture as RGB.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <string>

// False, with `error` set, when the file cannot be written.
bool WritePng(const std::string& path, const std::uint8_t* pixels, int width, int height, std::string& error);

// `pixels` are 0xAARRGGBB, row by row; the alpha byte is not written.
bool WriteRgbPng(const std::string& path, const std::uint32_t* pixels, int width, int height, std::string& error);
