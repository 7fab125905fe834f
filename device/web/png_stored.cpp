// A PNG writer on stored deflate blocks: chunk CRCs, the zlib header and Adler-32, nothing more.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/web/png_stored.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "device/screen.h"

namespace {

// Looks up one table entry for each byte; the table is built on the first call. The result is the
// running remainder without the final inversion, which Chunk applies.
std::uint32_t Crc(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0xFFFFFFFFu) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

// Most significant byte first, as PNG and the Adler-32 trailer need: 258 goes out as 0, 0, 1, 2.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void Chunk(std::vector<std::uint8_t>& out, std::string_view type, const std::vector<std::uint8_t>& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  // Taken after the length is written, because a chunk's CRC covers its type and data but not its
  // length.
  std::size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, Crc(out.data() + start, out.size() - start) ^ 0xFFFFFFFFu);
}

}  // namespace

std::vector<std::uint8_t> EncodeStoredPng(const std::uint8_t* pixels, int width, int height) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  Put32(header, static_cast<std::uint32_t>(width));
  Put32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 3, 0, 0, 0});  // 8-bit palette colour numbers, no interlace
  Chunk(out, "IHDR", header);
  std::vector<std::uint8_t> palette;
  for (const auto& colour : kPalette) palette.insert(palette.end(), colour, colour + 3);
  Chunk(out, "PLTE", palette);

  // Each row behind a filter byte of 0 (none), then cut into stored blocks of at most 65535 bytes.
  std::vector<std::uint8_t> raw;
  raw.reserve(static_cast<std::size_t>(width + 1) * height);
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), pixels + static_cast<std::size_t>(y) * width,
               pixels + static_cast<std::size_t>(y + 1) * width);
  }
  // The pair read as one big-endian number, 30721, must be a multiple of 31 (31 x 991), so neither
  // byte can change alone.
  std::vector<std::uint8_t> zlib = {0x78, 0x01};
  std::size_t at = 0;
  // The body runs once even for no rows, since a deflate stream needs a last block. A 640 x 400
  // frame gives 641 x 400 = 256400 bytes: three full blocks and one of 59795.
  do {
    std::size_t size = std::min<std::size_t>(65535, raw.size() - at);
    zlib.push_back(at + size == raw.size() ? 1 : 0);
    // The length goes low byte first, unlike Put32, then its complement: 65535 is FF FF 00 00.
    zlib.insert(zlib.end(), {static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
                             static_cast<std::uint8_t>(~size), static_cast<std::uint8_t>(~size >> 8)});
    zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                raw.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
  } while (at < raw.size());
  // The checksum covers the filtered rows, without the block headers. Reducing at each byte keeps
  // both sums below 65521, so each fits its 16-bit half.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  Put32(zlib, b << 16 | a);
  Chunk(out, "IDAT", zlib);
  Chunk(out, "IEND", {});
  return out;
}
