// The window's icon handed to SDL, which passes it on to the window manager and the taskbar.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/sdl/window_icon.h"

#include <vector>

#include "device/screen.h"

void SetWalkerWindowIcon(SDL_Window* window) {
  std::vector<Uint32> pixels(kWindowIconSide * kWindowIconSide);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint8_t* rgb = kPalette[kWindowIcon[i] & 15];
    pixels[i] = 0xFF000000u | Uint32{rgb[0]} << 16 | Uint32{rgb[1]} << 8 | rgb[2];
  }
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kWindowIconSide, kWindowIconSide, 32,
                                                         kWindowIconSide * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!icon) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}
