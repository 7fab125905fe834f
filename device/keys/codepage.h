// Code page 437, the character set of the screen, the keyboard and the score file.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

// The Unicode character of a byte 128 to 255.
extern const char32_t kCp437Upper[128];

// The byte for a Unicode character: itself for 32 to 126, the code page's byte for the rest;
// -1 for a character the code page lacks.
int Cp437FromUnicode(char32_t c);
