// The line input's cursor as the back ends show it: when it is lit, and drawn over a copy of the frame.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "device/input.h"
#include "device/platform.h"

// A PC's cursor blinks on the video card's clock, about 0.27 s lit and 0.27 s dark: here five ticks.
inline constexpr double kCursorBlinkSeconds = 5 * kTickSeconds;

// The cursor the program asked for and the moment its blinking starts again: when it appeared or
// moved, and at each key press, so that it stays lit while keys come.
struct CursorBlink {
  TextCursor cursor;
  double since = 0;
};

// A new cursor from the program at `now`: the blinking starts again only when it changed.
void SetBlinkCursor(CursorBlink& blink, const TextCursor& cursor, double now);

// Whether the cursor is lit at `now`: lit for the first kCursorBlinkSeconds after `since`, then dark
// as long, and so on. Never when it is not shown.
bool CursorLit(const CursorBlink& blink, double now);

// The next moment after `now` at which CursorLit changes; infinity when the cursor is not shown.
double NextCursorChange(const CursorBlink& blink, double now);

// `picture` becomes the frame with the cursor drawn over it when `lit` (its pixels clipped to the frame).
void ComposePicture(const std::uint8_t* frame, int width, int height, const TextCursor& cursor, bool lit,
                    std::vector<std::uint8_t>& picture);
