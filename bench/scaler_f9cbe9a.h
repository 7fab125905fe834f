// The window's scaler as it was at f9cbe9a: the benchmark's reference (bench/scaler_f9cbe9a.cpp).
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

namespace scaler_f9cbe9a {

// Writes `width` x `height` colour numbers as 0xAARRGGBB pixels into rows `outPitch` pixels apart.
void ConvertFrame(const std::uint8_t* pixels, int width, int height, std::uint32_t* out, int outPitch);

// Writes the frame scaled to `outWidth` x `outHeight`: blown up by the largest whole factors
// without filtering, then smoothed the rest of the way, so that pixels stay sharp and rows that
// fall between two screen rows are blended rather than doubled (mode 7's 200 rows on a 4:3 picture).
void ScaleFrame(const std::uint8_t* pixels, int width, int height, int outWidth, int outHeight, std::uint32_t* out,
                int outPitch);

// Where the 4:3 picture goes in a window of `width` x `height`, centred, black around it: the
// largest whole multiple of 640 x 480 that fits, so every pixel stays sharp; or, `smooth` (and in a
// window smaller than 640 x 480), the largest 4:3 rectangle.
struct PicturePlace {
  int x = 0, y = 0, width = 0, height = 0;
};
PicturePlace PlacePicture(int width, int height, bool smooth);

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
// processor's widest vector instructions (eight pixels at a time where it has them); FourAtATime the
// 128-bit ones every x86-64 has; Portable is the plain loop every processor runs.
enum class BlendPath { Best, FourAtATime, Portable };
void BlendRows(const std::uint32_t* a, const std::uint32_t* b, int weight, int width, std::uint32_t* out,
               BlendPath path = BlendPath::Best);

}  // namespace scaler_f9cbe9a
