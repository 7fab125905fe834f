// Bitmap glyphs for the text cells: 8 x 16 for the 640 x 480 mode, 8 x 8 for the 320 x 200 mode.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

// One byte per glyph row, top row first; bit 7 is the leftmost pixel. Indexed by code page 437 byte.
extern const std::uint8_t kGlyphs8x16[256][16];
extern const std::uint8_t kGlyphs8x8[256][8];
