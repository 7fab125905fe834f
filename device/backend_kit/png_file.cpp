// PNG output through libpng: screens of colour numbers, and window pictures in 32-bit colour.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/backend_kit/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "device/file_system.h"
#include "device/screen.h"
#include "device/shown.h"

namespace {

// Turns pixels in memory into a PNG on disk, one row at a time. The two public writers differ only
// in a pair of callbacks, one for the header and one for the bytes of row y. WritePngFile owns the
// stream: it opens it, runs WritePngInto, closes it and removes a failed result. WritePngInto owns
// the libpng structs and frees them on each way out, leaving the stream open for its caller.
template <typename Describe, typename Row>
bool WritePngInto(FILE* file, const std::string& path, int height, Describe describe, Row row, std::string& error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    error = Shown(path) + ": out of memory";
    return false;
  }
  // With no error handler given, libpng reports a failure by jumping back here, so this must come
  // before the calls below.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = Shown(path) + ": cannot write the image";
    return false;
  }
  png_init_io(png, file);
  describe(png, info);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, row(y));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // Pushes out bytes still buffered, so that a full disk is noticed here.
  if (std::fflush(file) != 0) {
    error = Shown(path) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// Writes one PNG: `describe` sets the header (and palette), `row(y)` gives each row's bytes. A file
// that could not be written whole (a full disk) is taken away again rather than left half an image.
template <typename Describe, typename Row>
bool WritePngFile(const std::string& path, int height, Describe describe, Row row, std::string& error) {
  FILE* file = HostOpenStream(path, "wb");
  if (!file) {
    error = Shown(path) + ": " + std::strerror(errno);
    return false;
  }
  std::error_code ignored;
  // Stays false for a device or pipe, which must not be removed after a failed write.
  bool regular = std::filesystem::is_regular_file(Utf8Path(path), ignored);
  bool written = WritePngInto(file, path, height, describe, row, error);
  // Closes even after a failure, but keeps the earlier error text.
  if (std::fclose(file) != 0 && written) {
    error = Shown(path) + ": " + std::strerror(errno);
    written = false;
  }
  if (!written && regular) std::filesystem::remove(Utf8Path(path), ignored);
  return written;
}

}  // namespace

bool WritePng(const std::string& path, const std::uint8_t* pixels, int width, int height, std::string& error) {
  auto describe = [&](png_structp png, png_infop info) {
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = {kPalette[i][0], kPalette[i][1], kPalette[i][2]};
    // libpng copies the palette, so the local array may go.
    png_set_PLTE(png, info, palette, 16);
  };
  auto row = [&](int y) { return const_cast<png_bytep>(pixels + y * width); };
  return WritePngFile(path, height, describe, row, error);
}

bool WriteRgbPng(const std::string& path, const std::uint32_t* pixels, int width, int height, std::string& error) {
  auto describe = [&](png_structp png, png_infop info) {
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
  };
  // One row's buffer, refilled for each y; it lives outside WritePngInto, so a libpng jump does
  // not skip its destructor.
  std::vector<png_byte> bytes(static_cast<std::size_t>(width) * 3);
  auto row = [&](int y) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
      // 0x80FF4001 gives the bytes FF, 40, 01.
      bytes[3 * x] = (p >> 16) & 0xFF;
      bytes[3 * x + 1] = (p >> 8) & 0xFF;
      bytes[3 * x + 2] = p & 0xFF;
    }
    return bytes.data();
  };
  return WritePngFile(path, height, describe, row, error);
}
