// Build-time tool: the menu icons, the game's own walker picture blown up nearest-neighbour.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "device/host/png_file.h"
#include "device/screen.h"
#include "game/game.h"

namespace {

constexpr int kSide = 31;  // the walker picture is 31 x 31 pixels
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};

// At or above the picture's size, each icon pixel shows the picture pixel under its centre
// (nearest-neighbour). Below it, nearest-neighbour would drop the figure's one-pixel lines, so an
// icon pixel covers the picture pixels [x * 31 / size, (x + 1) * 31 / size) and shows the figure's
// black wherever any of them is black.
std::uint8_t IconPixel(int x, int y, int size) {
  if (size >= kSide) return PixelAt((2 * x + 1) * kSide / (2 * size), (2 * y + 1) * kSide / (2 * size));
  for (int v = y * kSide / size; v < (y + 1) * kSide / size; ++v)
    for (int u = x * kSide / size; u < (x + 1) * kSide / size; ++u)
      if (PixelAt(u, v) == 0) return 0;
  return PixelAt(x * kSide / size, y * kSide / size);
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
    std::vector<std::uint8_t> icon(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) icon[y * size + x] = IconPixel(x, y, size);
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
