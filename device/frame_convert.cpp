// Colour numbers to window pixels through the 16 colours, two pixels per table look-up.
#include "device/frame_convert.h"

#include <array>
#include <cstring>

#include "device/screen.h"

namespace {

std::uint32_t Argb(int colour) {
  const std::uint8_t* rgb = kPalette[colour & 15];
  return 0xFF000000u | std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2];
}

// Entry (first | second << 4) holds both pixels, the first in the low half as memory sees it.
std::array<std::uint64_t, 256> MakePairTable() {
  std::array<std::uint64_t, 256> table{};
  for (int pair = 0; pair < 256; ++pair) {
    std::uint32_t both[2] = {Argb(pair & 15), Argb(pair >> 4)};
    std::memcpy(&table[pair], both, sizeof both);
  }
  return table;
}

const std::array<std::uint64_t, 256> kPairs = MakePairTable();

void ConvertRow(const std::uint8_t* row, int width, std::uint32_t* out) {
  int x = 0;
  for (; x + 1 < width; x += 2) {
    std::uint64_t both = kPairs[(row[x] & 15) | (row[x + 1] & 15) << 4];
    std::memcpy(out + x, &both, sizeof both);
  }
  if (x < width) out[x] = Argb(row[x]);
}

}  // namespace

void ConvertFrame(const std::uint8_t* pixels, int width, int height, int scaleX, int scaleY, std::uint32_t* out,
                  int outPitch) {
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * width;
    std::uint32_t* first = out + static_cast<std::size_t>(y) * scaleY * outPitch;
    if (scaleX == 1) {
      ConvertRow(row, width, first);
    } else {
      for (int x = 0; x < width; ++x) {
        std::uint32_t colour = Argb(row[x]);
        for (int k = 0; k < scaleX; ++k) first[x * scaleX + k] = colour;
      }
    }
    for (int k = 1; k < scaleY; ++k)
      std::memcpy(first + static_cast<std::size_t>(k) * outPitch, first, sizeof(std::uint32_t) * width * scaleX);
  }
}
