// Sending the picture to an X11 window a band of rows at a time, through one small shared-memory image.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <SDL.h>

#include <cstdint>

// A window-size image would hold a 4K screen's 33 MB in the game: instead the picture is scaled into a
// band of a few rows, which the X server copies into the window, and the band is used again.
struct XBand;

// A band for the window's rows of `width` pixels, or null where the window is not on X11, the
// display has no shared memory, or its pixels are not 32-bit 0xRRGGBB.
XBand* OpenBand(SDL_Window* window, int width);
void CloseBand(XBand* band);
int BandWidth(const XBand* band);
int BandRows(const XBand* band);
std::uint32_t* BandPixels(XBand* band);  // rows BandWidth() pixels apart

// Copies the band's first `rows` rows, `width` pixels of each, to the window at x, y; the band can be
// drawn again as soon as this returns.
void SendBand(XBand* band, int x, int y, int width, int rows);

// Waits up to `milliseconds` for the X server to send the window something, in one sleep; false
// when the time ran out first.
bool AwaitServer(XBand* band, int milliseconds);

// Paints the rectangles of the window black (sent with the next band, or by FlushBand).
void FillBlack(XBand* band, const SDL_Rect* rects, int count);
void FlushBand(XBand* band);
