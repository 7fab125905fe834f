// Indexed PNG files without a compression library, for the page's screenshot downloads.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <vector>

// The frame of colour numbers as a PNG with the 16-colour palette: deflate's stored blocks, so
// larger than a compressed one but the same picture.
std::vector<std::uint8_t> EncodeStoredPng(const std::uint8_t* pixels, int width, int height);
