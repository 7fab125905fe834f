// Preloaded into the window (LD_PRELOAD) by bench/figures.sh: refuses to start SDL's game controller
// subsystem, so that the window's memory without its gamepads can be measured beside the window's own.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <dlfcn.h>

#include <cstdint>

namespace {

constexpr std::uint32_t kGameControllerFlag = 0x2000u;  // SDL_INIT_GAMECONTROLLER

}  // namespace

extern "C" int SDL_InitSubSystem(std::uint32_t flags) {
  if (flags & kGameControllerFlag) return -1;
  using Start = int (*)(std::uint32_t);
  static Start start = reinterpret_cast<Start>(dlsym(RTLD_NEXT, "SDL_InitSubSystem"));
  return start ? start(flags) : -1;
}
