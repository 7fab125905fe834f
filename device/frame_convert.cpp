// Colour numbers to window pixels through the 16 colours, two pixels per table look-up.
#include "device/frame_convert.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "device/screen.h"

namespace {

// Turns 4-bit colour numbers into opaque 32-bit pixels through kPalette, at the frame's own size
// or scaled to another. ConvertFrame passes each row to ConvertRow, which picks the shuffle or the
// table form for this processor. ScaleFrame first maps each axis to source positions and weights,
// then converts and widens source rows as the output rows ask for them, and copies or blends those
// down the picture. Its maps and row buffers are static and shared between calls, so two calls
// must not overlap in time.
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

// Colours 1 and 2 give index 1 | 2 << 4 = 33. The masks keep the index below 256 whatever the
// upper four bits hold. An odd width leaves one last pixel, converted alone so that nothing past
// the row is read or written.
void ConvertPairs(const std::uint8_t* row, int width, std::uint32_t* out) {
  int x = 0;
  for (; x + 1 < width; x += 2) {
    std::uint64_t both = kPairs[(row[x] & 15) | (row[x + 1] & 15) << 4];
    std::memcpy(out + x, &both, sizeof both);
  }
  if (x < width) out[x] = Argb(row[x]);
}

#if defined(__x86_64__)
// Sixteen pixels a round: each channel is a 16-entry byte shuffle of the colour numbers,
// then the channels are interleaved into B, G, R, A bytes (0xAARRGGBB in memory).
__attribute__((target("ssse3"))) void ConvertShuffled(const std::uint8_t* row, int width, std::uint32_t* out) {
  alignas(16) std::uint8_t channel[3][16];
  for (int colour = 0; colour < 16; ++colour)
    for (int c = 0; c < 3; ++c) channel[c][colour] = kPalette[colour][c];
  const __m128i red = _mm_load_si128(reinterpret_cast<const __m128i*>(channel[0]));
  const __m128i green = _mm_load_si128(reinterpret_cast<const __m128i*>(channel[1]));
  const __m128i blue = _mm_load_si128(reinterpret_cast<const __m128i*>(channel[2]));
  const __m128i low = _mm_set1_epi8(0x0F), alpha = _mm_set1_epi8(static_cast<char>(0xFF));
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    // The byte shuffle yields 0 for an index with its top bit set, so the mask is needed to match
    // Argb, which looks at the low four bits only.
    __m128i colours = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), low);
    __m128i b = _mm_shuffle_epi8(blue, colours), g = _mm_shuffle_epi8(green, colours);
    __m128i r = _mm_shuffle_epi8(red, colours);
    __m128i bgLow = _mm_unpacklo_epi8(b, g), bgHigh = _mm_unpackhi_epi8(b, g);
    __m128i raLow = _mm_unpacklo_epi8(r, alpha), raHigh = _mm_unpackhi_epi8(r, alpha);
    auto* to = reinterpret_cast<__m128i*>(out + x);
    _mm_storeu_si128(to, _mm_unpacklo_epi16(bgLow, raLow));
    _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(bgLow, raLow));
    _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(bgHigh, raHigh));
    _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(bgHigh, raHigh));
  }
  // The last 0 to 15 pixels take the table form, since a full round would run past the row.
  ConvertPairs(row + x, width - x, out + x);
}

// ConvertShuffled holds SSSE3 instructions whatever the rest of the build targets, so it may run
// only when this is true.
const bool kHasShuffle = __builtin_cpu_supports("ssse3");
#endif

void ConvertRow(const std::uint8_t* row, int width, std::uint32_t* out) {
#if defined(__x86_64__)
  if (kHasShuffle) return ConvertShuffled(row, width, out);
#endif
  ConvertPairs(row, width, out);
}

// Where each output pixel along one axis takes its colour: one source pixel, or two blended.
struct AxisMap {
  std::vector<int> first, second, weight;  // weight of `second` in 1/256
};

// Samples the blown-up axis at each output pixel's centre. For size 200 and outSize 480 the factor
// is 2 and blown is 400: output 2 lands at 2.5 * 400 / 480 - 0.5 = 1.58, between blown-up pixels 1
// and 2, so it blends sources 0 and 1 with weight 149. size must be above 0, as it divides.
void MapAxis(int size, int outSize, AxisMap& map) {
  int factor = std::max(1, outSize / size);
  int blown = size * factor;
  map.first.resize(outSize), map.second.resize(outSize), map.weight.resize(outSize);
  for (int i = 0; i < outSize; ++i) {
    // Centres near the ends can fall outside the axis, such as -0.08 for output 0 in that case;
    // the clamp holds them on the edge pixel.
    double p = std::clamp((i + 0.5) * blown / outSize - 0.5, 0.0, blown - 1.0);
    int j = static_cast<int>(p);
    int weight = static_cast<int>(std::lround((p - j) * 256));
    int first = j / factor, second = std::min(j + 1, blown - 1) / factor;
    // A weight rounded up to 256 means the next pixel alone, and two blown-up pixels of one source
    // need no blend. Both cases end as weight 0, which the row code takes as a plain copy of
    // `first`.
    if (weight == 256) first = second, weight = 0;
    if (first == second) weight = 0;
    map.first[i] = first, map.second[i] = weight ? second : first, map.weight[i] = weight;
  }
}

// Red and blue share one multiplication: a channel's sum is at most 255 * 256 = 65280, below
// 65536, so blue cannot spill into red. The shift rounds down: 0 and 170 at weight 149 give 25330
// >> 8 = 98.
std::uint32_t Blend(std::uint32_t a, std::uint32_t b, int weight) {
  std::uint32_t keep = 256 - weight, take = weight;
  std::uint32_t redBlue = ((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * take) >> 8 & 0xFF00FFu;
  std::uint32_t green = ((a & 0x00FF00u) * keep + (b & 0x00FF00u) * take) >> 8 & 0x00FF00u;
  return 0xFF000000u | redBlue | green;
}

void BlendRows(const std::uint32_t* __restrict a, const std::uint32_t* __restrict b, int weight, int width,
               std::uint32_t* __restrict out) {
  for (int x = 0; x < width; ++x) out[x] = Blend(a[x], b[x], weight);
}

void WidenRow(const std::uint32_t* __restrict source, const AxisMap& columns, bool sharp, int width,
              std::uint32_t* __restrict out) {
  const int* first = columns.first.data();
  if (sharp) {
    for (int x = 0; x < width; ++x) out[x] = source[first[x]];
    return;
  }
  const int *second = columns.second.data(), *weight = columns.weight.data();
  for (int x = 0; x < width; ++x)
    out[x] = weight[x] ? Blend(source[first[x]], source[second[x]], weight[x]) : source[first[x]];
}

}  // namespace

void ScaleFrame(const std::uint8_t* pixels, int width, int height, int outWidth, int outHeight, std::uint32_t* out,
                int outPitch) {
  // Kept between frames: the maps and rows are reused at the same size.
  static AxisMap columns, rows;
  static std::vector<std::uint32_t> source, wide[2];
  int wideRow[2];
  MapAxis(width, outWidth, columns);
  MapAxis(height, outHeight, rows);
  source.resize(width);
  wide[0].resize(outWidth), wide[1].resize(outWidth);
  // The buffers outlive the call but the pixels may have changed, so rows widened by an earlier
  // call must not count as current; -1 matches no source row.
  wideRow[0] = wideRow[1] = -1;
  // Holds at whole multiples such as 320 to 640, where WidenRow can then leave the weights unread.
  bool columnsSharp = std::all_of(columns.weight.begin(), columns.weight.end(), [](int w) { return w == 0; });
  // One source row widened to the output, kept for the next output rows that need it.
  auto widened = [&](int row) -> const std::uint32_t* {
    for (int slot = 0; slot < 2; ++slot)
      if (wideRow[slot] == row) return wide[slot].data();
    int slot = wideRow[0] == row - 1 ? 1 : 0;
    std::uint32_t* line = wide[slot].data();
    if (outWidth == width) {
      ConvertRow(pixels + static_cast<std::size_t>(row) * width, width, line);
    } else {
      ConvertRow(pixels + static_cast<std::size_t>(row) * width, width, source.data());
      WidenRow(source.data(), columns, columnsSharp, outWidth, line);
    }
    wideRow[slot] = row;
    return line;
  };
  for (int y = 0; y < outHeight; ++y) {
    std::uint32_t* line = out + static_cast<std::size_t>(y) * outPitch;
    // Both weights must be 0, since the output row above may start from the same source row and
    // yet be a blend. From 200 to 400 rows, every second output row is such a copy.
    bool same = y > 0 && rows.first[y] == rows.first[y - 1] && rows.weight[y] == 0 && rows.weight[y - 1] == 0;
    if (same) {
      std::memcpy(line, line - outPitch, sizeof(std::uint32_t) * outWidth);
    } else if (rows.weight[y] == 0) {
      std::memcpy(line, widened(rows.first[y]), sizeof(std::uint32_t) * outWidth);
    } else {
      BlendRows(widened(rows.first[y]), widened(rows.second[y]), rows.weight[y], outWidth, line);
    }
  }
}

// The offsets are multiplied as size_t, so a large frame does not overflow int. Output pixels
// between `width` and `outPitch` are left untouched.
void ConvertFrame(const std::uint8_t* pixels, int width, int height, std::uint32_t* out, int outPitch) {
  for (int y = 0; y < height; ++y)
    ConvertRow(pixels + static_cast<std::size_t>(y) * width, width, out + static_cast<std::size_t>(y) * outPitch);
}
