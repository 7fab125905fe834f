// Turning a frame of colour numbers into 32-bit window pixels, scaled up by whole factors.
#pragma once

#include <cstdint>

// Writes `width` x `height` colour numbers as 0xAARRGGBB pixels, each one `scaleX` x `scaleY`
// times, into rows `outPitch` pixels apart.
void ConvertFrame(const std::uint8_t* pixels, int width, int height, int scaleX, int scaleY, std::uint32_t* out,
                  int outPitch);
