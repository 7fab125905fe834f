// Turning a frame of colour numbers into 32-bit window pixels, at its own size or scaled.
#pragma once

#include <cstdint>

// Writes `width` x `height` colour numbers as 0xAARRGGBB pixels into rows `outPitch` pixels apart.
void ConvertFrame(const std::uint8_t* pixels, int width, int height, std::uint32_t* out, int outPitch);

// Writes the frame scaled to `outWidth` x `outHeight`: blown up by the largest whole factors
// without filtering, then smoothed the rest of the way, so that pixels stay sharp and rows that
// fall between two screen rows are blended rather than doubled (mode 7's 200 rows on a 4:3 picture).
void ScaleFrame(const std::uint8_t* pixels, int width, int height, int outWidth, int outHeight, std::uint32_t* out,
                int outPitch);
