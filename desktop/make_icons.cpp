// Build-time tool: the menu icons, the game's own walker picture blown up nearest-neighbour, and at
// the small sizes the figure out of it.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "device/png_file.h"
#include "device/screen.h"
#include "game/game.h"

namespace {

constexpr int kSide = 31;  // the walker picture is 31 x 31 pixels
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};

// The part of the picture an icon shows: all of it at or above its own size. Below, the whole
// picture would leave the figure a few pixels tall, so the icon shows the square around the figure,
// one pixel to spare, or as many picture pixels as the icon has where that is more.
struct Frame {
  int left = 0, top = 0, side = kSide;
};

Frame FrameFor(int size) {
  if (size >= kSide) return {};
  int left = kSide, top = kSide, right = -1, bottom = -1;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      if (PixelAt(x, y) == 0) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  int side = std::max(size, std::max(right - left, bottom - top) + 2);
  return {(left + right + 1 - side) / 2, (top + bottom + 1 - side) / 2, side};
}

std::uint8_t FramePixel(const Frame& frame, int u, int v) {
  int x = frame.left + u, y = frame.top + v;
  return x < 0 || y < 0 || x >= kSide || y >= kSide ? 15 : PixelAt(x, y);
}

// Where the icon is at least as large as what it shows, each icon pixel shows the picture pixel
// under its centre (nearest-neighbour). Where it is smaller, nearest-neighbour would drop the
// figure's one-pixel lines, so an icon pixel covers the pixels [x * side / size, (x + 1) * side / size)
// and shows the figure's black wherever any of them is black.
std::uint8_t IconPixel(const Frame& frame, int x, int y, int size) {
  const int side = frame.side;
  if (size >= side) return FramePixel(frame, (2 * x + 1) * side / (2 * size), (2 * y + 1) * side / (2 * size));
  for (int v = y * side / size; v < (y + 1) * side / size; ++v)
    for (int u = x * side / size; u < (x + 1) * side / size; ++u)
      if (FramePixel(frame, u, v) == 0) return 0;
  return FramePixel(frame, x * side / size, y * side / size);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: vantorisk_make_icons OUTPUT-FOLDER ICON-NAME\n", stderr);
    return 2;
  }
  SetScreenMode(12);
  DrawWalkerPicture();
  for (int size : kIconSizes) {
    const Frame frame = FrameFor(size);
    std::vector<std::uint8_t> icon(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) icon[y * size + x] = IconPixel(frame, x, y, size);
    std::string side = std::to_string(size);
    std::filesystem::path folder = std::filesystem::path(argv[1]) / (side + "x" + side) / "apps";
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    std::string error = made.message();
    if (made || !WritePng((folder / (std::string(argv[2]) + ".png")).string(), icon.data(), size, size, error)) {
      std::fprintf(stderr, "vantorisk_make_icons: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
