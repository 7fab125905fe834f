// The window platform on SDL2: its start and stop, and the settings the command line gives it. The
// services live in files of their own: video.cpp, events.cpp, audio.cpp and clock.cpp.
#include <SDL.h>

#include <cstdio>
#include <string>
#include <utility>

#include "device/failure.h"
#include "device/platform.h"
#include "device/sdl/audio.h"
#include "device/sdl/clock.h"
#include "device/sdl/events.h"
#include "device/sdl/settings.h"
#include "device/sdl/video.h"
#include "device/sdl/window.h"

namespace {

// Set by the command line before the start; kept across a stop.
WindowSettings settings;

}  // namespace

const WindowSettings& Settings() { return settings; }

void SetScreenshotFolder(std::string folder) { settings.screenshotFolder = std::move(folder); }

void SetFitRule(FitRule rule) { settings.fit = rule; }

void SetWindowStart(bool fullscreen, int scale) {
  settings.startFullscreen = fullscreen;
  settings.startScale = scale;
}

void SetMuted(bool muted) { settings.muted = muted; }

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
