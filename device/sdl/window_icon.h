// The window's icon: the walker picture as the menu icons draw it, for the window and the taskbar.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <SDL.h>

#include <cstdint>

constexpr int kWindowIconSide = 64;

// Drawn at build time by vantorisk_make_icons (window_icon.cpp in the build folder): colour numbers,
// row by row, the same pixels as the installed 64 x 64 icon.
extern const std::uint8_t kWindowIcon[kWindowIconSide * kWindowIconSide];

// Called once the window is made. A failure leaves the window manager's own icon, and says nothing:
// the game plays the same without it.
void SetWalkerWindowIcon(SDL_Window* window);
