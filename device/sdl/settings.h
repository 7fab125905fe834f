// What the command line sets in the window back end before the start; it survives a stop.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>

#include "device/backend_kit/frame_convert.h"
#include "device/sdl/window.h"

struct WindowSettings {
  std::string screenshotFolder = ".";
  FitRule fit = FitRule::Sharp;  // how the picture fills the window
  bool startFullscreen = false;  // the first window covers the desktop
  int startScale = 0;            // the first window at scale x 640 x 480; 0: the largest that fits
  bool restore = false;          // without a scale, the first window as the last run left it
  WindowGeometry restoreAt;
  bool muted = false;
  std::string playbackName;  // the recording played back, for the title
};

// The settings as the setters of device/sdl/window.h (settings.cpp) left them.
const WindowSettings& Settings();
