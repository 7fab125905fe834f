// The window back end's settings: what the command line sets before the start, kept across a stop.
#include "device/sdl/settings.h"

#include <utility>

#include "device/sdl/window.h"

namespace {

WindowSettings settings;

}  // namespace

const WindowSettings& Settings() { return settings; }

void SetScreenshotFolder(std::string folder) { settings.screenshotFolder = std::move(folder); }

void SetFitRule(FitRule rule) { settings.fit = rule; }

void SetWindowStart(bool fullscreen, int scale) {
  settings.startFullscreen = fullscreen;
  settings.startScale = scale;
}

void SetWindowRestore(const WindowGeometry& geometry) {
  settings.restore = true;
  settings.restoreAt = geometry;
}

void SetMuted(bool muted) { settings.muted = muted; }

void SetPlaybackName(std::string file) { settings.playbackName = std::move(file); }
