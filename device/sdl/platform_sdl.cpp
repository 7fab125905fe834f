// The window platform on SDL2: its start and stop. The services live in files of their own
// (video.cpp, events.cpp, audio.cpp, clock.cpp), and the command line's settings in settings.cpp.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "device/failure.h"
#include "device/platform.h"
#include "device/sdl/audio.h"
#include "device/sdl/clock.h"
#include "device/sdl/events.h"
#include "device/sdl/video.h"

namespace {

// What opening the window may take from the heap and the address space at once (the video driver, the
// X libraries' locale tables, the band). Those libraries do not all survive an allocation that fails
// (one reads through the null pointer it got back), so the memory is made sure of first.
constexpr std::size_t kWindowStartMemory = std::size_t{4} << 20;

bool MemoryForTheWindow() {
  void* room = std::malloc(kWindowStartMemory);
  if (!room) return false;
  // Touched, so that an overcommitting system has really given it.
  std::memset(room, 0, kWindowStartMemory);
  std::free(room);
  return true;
}

}  // namespace

void PlatformStart() {
  if (!MemoryForTheWindow()) Fail("Out of memory");
  StartClock();
  StartEvents();
  if (const char* missing = OpenWindow()) {
    std::fprintf(stderr, "vantorisk: cannot open the window: %s: %s\n", missing, SDL_GetError());
    PlatformStop();
    Fail("Device unavailable");
  }
}

void PlatformStop() {
  StopEvents();
  CloseAudio();
  CloseWindow();
  SDL_Quit();
}
