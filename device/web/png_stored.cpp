// A PNG writer without a compression library: chunk CRCs, and a deflate of LZ77 matches in fixed Huffman codes.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/web/png_stored.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "device/screen.h"

namespace {

// Builds a complete indexed PNG in memory from one byte per pixel. EncodeIndexedPng drives it:
// Chunk frames the header, palette, image data and end mark, each with its length and CRC, in the
// order PNG requires. The filtered rows pass through Deflate, which searches hash chains for
// repeats and hands lengths, distances and literals to PutMatch and PutSymbol. Those choose the
// codes that BitWriter packs onto the end of the zlib bytes. BitWriter keeps up to seven bits back
// between calls, so its Flush has to come before the checksum of the rows is appended.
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

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void Chunk(std::vector<std::uint8_t>& out, std::string_view type, const std::vector<std::uint8_t>& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  // Taken after the length field, because a chunk's CRC covers its type and data only.
  std::size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  // Crc returns its running register, so the final inversion PNG asks for is done here.
  Put32(out, Crc(out.data() + start, out.size() - start) ^ 0xFFFFFFFFu);
}

// Bits as deflate packs them: the first bit in the lowest place.
struct BitWriter {
  std::vector<std::uint8_t>& out;
  std::uint32_t bits = 0;
  int count = 0;
  void Put(std::uint32_t value, int size) {
    // Needs a value with no bits above `size`. At most 7 bits wait here and the longest field is
    // 13, so 32 bits suffice; size 0 with value 0 adds nothing.
    bits |= value << count;
    count += size;
    for (; count >= 8; count -= 8, bits >>= 8) out.push_back(static_cast<std::uint8_t>(bits));
  }
  // A Huffman code goes out from its highest bit.
  void PutCode(std::uint32_t code, int size) {
    std::uint32_t reversed = 0;
    // Length 3 is symbol 257, code 0000001 in 7 bits, which becomes 1000000 for Put.
    for (int i = 0; i < size; ++i) reversed |= ((code >> i) & 1) << (size - 1 - i);
    Put(reversed, size);
  }
  void Flush() {
    if (count > 0) out.push_back(static_cast<std::uint8_t>(bits));
    bits = 0;
    count = 0;
  }
};

// The fixed literal/length code of deflate.
void PutSymbol(BitWriter& w, int symbol) {
  if (symbol < 144) return w.PutCode(0x30 + symbol, 8);
  if (symbol < 256) return w.PutCode(0x190 + symbol - 144, 9);
  if (symbol < 280) return w.PutCode(symbol - 256, 7);
  w.PutCode(0xC0 + symbol - 280, 8);
}

constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistanceBase = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                               33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};

void PutMatch(BitWriter& w, int length, int distance) {
  // Searching from the top gives 258 its own entry instead of 227 plus 31. Length 20 stops at base
  // 19, l = 12: symbol 269, then 1 in two extra bits.
  int l = 28;
  while (kLengthBase[l] > length) --l;
  PutSymbol(w, 257 + l);
  w.Put(length - kLengthBase[l], kLengthExtra[l]);
  int d = 29;
  while (kDistanceBase[d] > distance) --d;
  w.PutCode(d, 5);
  // Distance 100 gives d = 13, base 97, so 3 goes out in 13 / 2 - 1 = 5 extra bits.
  w.Put(distance - kDistanceBase[d], d < 4 ? 0 : d / 2 - 1);
}

// One final block of fixed codes: at each byte the longest earlier match among the last few that began
// with the same three bytes (a screen repeats runs and whole rows), else the byte itself.
void Deflate(const std::vector<std::uint8_t>& data, std::vector<std::uint8_t>& out) {
  constexpr int kWindow = 32768, kMaxLength = 258, kTries = 16;
  constexpr std::size_t kHashSize = 1 << 15;
  // `head` holds the newest position for each hash and `previous` the one before it; -1 ends a
  // chain.
  std::vector<int> head(kHashSize, -1), previous(data.size(), -1);
  const int size = static_cast<int>(data.size());
  auto hash = [&](int at) { return ((data[at] << 10) ^ (data[at + 1] << 5) ^ data[at + 2]) & (kHashSize - 1); };
  auto insert = [&](int at) {
    if (at + 2 >= size) return;
    std::size_t h = hash(at);
    previous[at] = head[h];
    head[h] = at;
  };
  BitWriter w{out};
  w.Put(1, 1);  // the last block
  w.Put(1, 2);  // fixed codes
  for (int at = 0; at < size;) {
    int best = 0, distance = 0;
    if (at + 2 < size) {
      int limit = std::min(kMaxLength, size - at);
      int tries = kTries;
      // Positions only get older along a chain, so the first one outside the window ends the
      // search.
      for (int from = head[hash(at)]; from >= 0 && at - from <= kWindow && tries-- > 0; from = previous[from]) {
        // A match may run on into the bytes it is producing: ten equal bytes become one literal,
        // then length 9 at distance 1.
        int length = 0;
        while (length < limit && data[from + length] == data[at + length]) ++length;
        if (length > best) {
          best = length;
          distance = at - from;
          if (length == limit) break;
        }
      }
    }
    // Different triples can share a hash, so a candidate may match fewer than the three bytes
    // deflate can encode.
    if (best >= 3) {
      PutMatch(w, best, distance);
    } else {
      best = 1;
      PutSymbol(w, data[at]);
    }
    // Positions inside a match are entered too, so later matches can start there; entering them
    // after the search keeps `at` from finding itself.
    for (int i = 0; i < best; ++i) insert(at + i);
    at += best;
  }
  PutSymbol(w, 256);
  w.Flush();
}

}  // namespace

std::vector<std::uint8_t> EncodeIndexedPng(const std::uint8_t* pixels, int width, int height) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  Put32(header, static_cast<std::uint32_t>(width));
  Put32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 3, 0, 0, 0});  // 8-bit palette colour numbers, no interlace
  Chunk(out, "IHDR", header);
  std::vector<std::uint8_t> palette;
  for (const auto& colour : kPalette) palette.insert(palette.end(), colour, colour + 3);
  Chunk(out, "PLTE", palette);

  // Each row behind a filter byte of 0 (none), compressed as one deflate block.
  std::vector<std::uint8_t> raw;
  raw.reserve(static_cast<std::size_t>(width + 1) * height);
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), pixels + static_cast<std::size_t>(y) * width,
               pixels + static_cast<std::size_t>(y + 1) * width);
  }
  std::vector<std::uint8_t> zlib = {0x78, 0x01};
  Deflate(raw, zlib);
  // Adler-32 of the uncompressed rows, filter bytes included, which zlib stores high byte first
  // after the deflate data.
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
