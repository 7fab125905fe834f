// Turning a frame of colour numbers into 32-bit window pixels, at its own size or scaled.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

// Writes `width` x `height` colour numbers as 0xAARRGGBB pixels into rows `outPitch` pixels apart.
void ConvertFrame(const std::uint8_t* pixels, int width, int height, std::uint32_t* out, int outPitch);

// Writes the frame scaled to `outWidth` x `outHeight`: blown up by the largest whole factors
// without filtering, then smoothed the rest of the way, so that pixels stay sharp and rows that
// fall between two screen rows are blended rather than doubled (mode 7's 200 rows on a 4:3 picture).
void ScaleFrame(const std::uint8_t* pixels, int width, int height, int outWidth, int outHeight, std::uint32_t* out,
                int outPitch);

// How the picture fills a space: `Sharp` takes the largest whole multiple of 640 x 480 where it
// fills at least 90 % of the side that limits a 4:3 picture, and otherwise the whole 4:3 space,
// each pixel blown up by whole factors and the rest blended; `WholeOnly` always takes the whole
// multiple (the largest 4:3 space only below 640 x 480); `Smooth` always the whole 4:3 space.
enum class FitRule { Sharp, WholeOnly, Smooth };

// The picture's place in a space of `width` x `height` (device pixels), centred, and whether it
// is a whole multiple of 640 x 480, where each screen pixel is a block of its own.
struct PictureFit {
  int x = 0, y = 0, width = 0, height = 0;
  int factor = 0;  // the whole multiple, 0 when the picture fills the space instead
};
PictureFit FitPicture(int width, int height, FitRule rule);

// Output rows [first, end).
struct OutputRows {
  int first = 0, end = 0;
};

// As ScaleFrame, but writes only the output rows that show any of the frame's rows `fromRow` to
// `toRow`, and says which those are; every other output row is left as it was.
OutputRows ScaleRows(const std::uint8_t* pixels, int width, int height, int fromRow, int toRow, int outWidth,
                     int outHeight, std::uint32_t* out, int outPitch);

// The output rows, scaled to `outHeight`, that show any of the frame's rows `fromRow` to `toRow`.
OutputRows RowsShowing(int height, int fromRow, int toRow, int outHeight);

// Writes the output rows `rows` of the frame scaled as ScaleFrame does, row `rows.first` at `out`:
// a band of the picture in a buffer of its own.
void ScaleOutputRows(const std::uint8_t* pixels, int width, int height, int outWidth, int outHeight, OutputRows rows,
                     std::uint32_t* out, int outPitch);

// out = a * (256 - weight) / 256 + b * weight / 256 per channel, opaque. Best takes the
// processor's widest vector instructions (sixteen pixels at a time where it has 512-bit ones);
// EightAtATime the 256-bit ones (else as FourAtATime); FourAtATime the 128-bit ones every x86-64
// has (and SSSE3's byte shuffle, where it is, for whole factors above two); Portable is the plain
// loop every processor runs.
enum class BlendPath { Best, EightAtATime, FourAtATime, Portable };
void BlendRows(const std::uint32_t* a, const std::uint32_t* b, int weight, int width, std::uint32_t* out,
               BlendPath path = BlendPath::Best);

// One row of `width` pixels widened to `outWidth` as ScaleFrame widens its rows by a whole factor
// (each pixel repeated) or where many pixels fall between two (blown up by the whole factor, the
// last fraction blended), through `path`.
void WidenPixels(const std::uint32_t* source, int width, int outWidth, std::uint32_t* out,
                 BlendPath path = BlendPath::Best);
