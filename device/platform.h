// The seam between the device services and one platform back end (headless or window), chosen at link time.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

// One key press as the platform saw it: the key's code (length 0 for a modifier alone) or a Ctrl+Break.
struct KeyPress {
  std::uint8_t length = 0;
  std::uint8_t bytes[2] = {0, 0};
  bool isBreak = false;
  bool operator==(const KeyPress&) const = default;
};

// Called once before anything is drawn; a failure here is raised as RunFailure.
void PlatformStart();

// Hands the display back (closes the window); nothing is drawn after it.
void PlatformStop();

// Seconds on the platform's monotonic clock (virtual in the headless back end).
double PlatformNow();

// Delivers every key press whose time has come through PostKeyPress. When `waitUntil` lies after
// PlatformNow(), first blocks until a press arrives or that moment passes (infinity: until a press).
// Throws RunEnded when nothing more can ever arrive.
void PlatformPumpEvents(double waitUntil);

// Shows a frame of palette colour numbers (0 to 15), `width` x `height`, row by row.
void PlatformPresent(const std::uint8_t* pixels, int width, int height);

// The blinking underline of a line input, over the cell where the next character goes: its pixels on the
// screen and their colour. Never part of the frame: the back end draws it over the picture it shows.
struct TextCursor {
  bool shown = false;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::uint8_t colour = 0;
  bool operator==(const TextCursor&) const = default;
};

// Called when the line input's cursor appears, moves or goes (`shown` false). The back end shows it
// from the next present or wait on, blinking, and steady for a while after each key press.
void PlatformTextCursor(const TextCursor& cursor);

// Starts a tone now for `seconds`; frequencies beyond hearing are silence. A new tone replaces the old.
void PlatformTone(int frequency, double seconds);

// Silences any tone at once.
void PlatformToneStop();

// Sounds the console bell once.
void PlatformBell();

// Implemented by the device services: the back end posts each press here, in the order made.
void PostKeyPress(const KeyPress& press);
