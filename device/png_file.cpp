// Indexed PNG output through libpng.
#include "device/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "device/screen.h"

// Encodes the pixels through libpng as a palette image, one byte a pixel, rows packed without
// padding; every failure it detects returns false with the path and a reason in `error`.
bool WritePng(const std::string& path, const std::uint8_t* pixels, int width, int height, std::string& error) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Null when either create call failed; the destroy call accepts a null `png`.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    error = path + ": out of memory";
    return false;
  }
  // An error in a later libpng call jumps back here with a nonzero result.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = path + ": cannot write the image";
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) palette[i] = {kPalette[i][0], kPalette[i][1], kPalette[i][2]};
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);
  // With width 320, row 2 starts at byte 640.
  for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(pixels + y * width));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may meet a full disk only now, and the closing by `file` drops its result.
  if (std::fflush(file.get()) != 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}
