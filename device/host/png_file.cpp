// PNG output through libpng: screens of colour numbers, and window pictures in 32-bit colour.
#include "device/host/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "device/file_system.h"
#include "device/screen.h"

namespace {

// Writes one PNG: `describe` sets the header (and palette), `row(y)` gives each row's bytes.
template <typename Describe, typename Row>
bool WritePngFile(const std::string& path, int height, Describe describe, Row row, std::string& error) {
  // Closes the stream on each return below, including the one reached through libpng's jump, since
  // it is built before the setjmp.
  std::unique_ptr<FILE, int (*)(FILE*)> file(HostOpenStream(path, "wb"), std::fclose);
  if (!file) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    // Covers both failures: info is null too when png could not be made, and libpng's destroy
    // accepts a null png.
    png_destroy_write_struct(&png, nullptr);
    error = path + ": out of memory";
    return false;
  }
  // With no error handler given, libpng reports a failure in any call below by jumping back here.
  // The jump skips destructors, so `describe` and `row` must hold no locals that need one.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = path + ": cannot write the image";
    return false;
  }
  png_init_io(png, file.get());
  describe(png, info);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, row(y));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // Bytes may still sit in the stdio buffer, so a full disk can show up only at this flush.
  if (std::fflush(file.get()) != 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

// One byte per pixel, rows packed without padding: at width 320, row 2 starts at byte 640. Colour
// numbers must be 0 to 15, the size of the palette.
bool WritePng(const std::string& path, const std::uint8_t* pixels, int width, int height, std::string& error) {
  auto describe = [&](png_structp png, png_infop info) {
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = {kPalette[i][0], kPalette[i][1], kPalette[i][2]};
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
  // One row buffer serves the whole picture, as libpng is done with a row when png_write_row
  // returns. It lives outside WritePngFile, so the error jump does not skip its destructor.
  std::vector<png_byte> bytes(static_cast<std::size_t>(width) * 3);
  auto row = [&](int y) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
      // The top byte is dropped: 0xFF102030 becomes 10 20 30.
      bytes[3 * x] = (p >> 16) & 0xFF;
      bytes[3 * x + 1] = (p >> 8) & 0xFF;
      bytes[3 * x + 2] = p & 0xFF;
    }
    return bytes.data();
  };
  return WritePngFile(path, height, describe, row, error);
}
