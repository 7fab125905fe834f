// Build-time tool: the menu icons, the game's own walker picture blown up nearest-neighbour, and Windows' icon.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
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

void Put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, std::size_t value) {
  Put16(out, static_cast<unsigned>(value & 0xFFFF));
  Put16(out, static_cast<unsigned>((value >> 16) & 0xFFFF));
}

// An .ico file holding the PNG icons up to 256 pixels as they are (Windows reads PNG entries since Vista).
bool WriteWindowsIcon(const std::filesystem::path& icons, const std::string& name, const std::string& path) {
  std::vector<std::pair<int, std::string>> images;
  for (int size : kIconSizes) {
    if (size > 256) continue;
    std::string side = std::to_string(size);
    std::ifstream png(icons / (side + "x" + side) / "apps" / (name + ".png"), std::ios::binary);
    images.emplace_back(size, std::string(std::istreambuf_iterator<char>(png), {}));
    if (!png && !png.eof()) return false;
  }
  std::string out;
  Put16(out, 0);
  Put16(out, 1);  // an icon, not a cursor
  Put16(out, static_cast<unsigned>(images.size()));
  std::size_t offset = 6 + 16 * images.size();
  for (const auto& [size, png] : images) {
    out += static_cast<char>(size == 256 ? 0 : size);  // 0 stands for 256
    out += static_cast<char>(size == 256 ? 0 : size);
    out += '\0';  // no colour table of its own
    out += '\0';
    Put16(out, 1);   // planes
    Put16(out, 32);  // bits per pixel
    Put32(out, png.size());
    Put32(out, offset);
    offset += png.size();
  }
  for (const auto& image : images) out += image.second;
  std::ofstream file(path, std::ios::binary);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(file.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fputs("usage: vantorisk_make_icons OUTPUT-FOLDER ICON-NAME [WINDOWS-ICON.ico]\n", stderr);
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
  if (argc == 4 && !WriteWindowsIcon(argv[1], argv[2], argv[3])) {
    std::fprintf(stderr, "vantorisk_make_icons: cannot write the Windows icon '%s'\n", argv[3]);
    return 1;
  }
  return 0;
}
