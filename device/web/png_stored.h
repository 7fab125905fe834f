// Indexed PNG files without a compression library, for the page's screenshot downloads.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <vector>

// The frame of colour numbers as a PNG with the 16-colour palette, 8 bits a pixel as the window
// writes it, compressed by a small deflate of its own (the page has no compression library).
std::vector<std::uint8_t> EncodeIndexedPng(const std::uint8_t* pixels, int width, int height);
