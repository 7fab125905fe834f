// The window platform on SDL2: its start and stop. The services live in files of their own
// (video.cpp, events.cpp, audio.cpp, clock.cpp), and the command line's settings in settings.cpp.
#include <SDL.h>

#include <cstdio>

#include "device/failure.h"
#include "device/platform.h"
#include "device/sdl/audio.h"
#include "device/sdl/clock.h"
#include "device/sdl/events.h"
#include "device/sdl/video.h"

void PlatformStart() {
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
