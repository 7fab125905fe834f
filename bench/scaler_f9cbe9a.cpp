// The window's scaler as it was at f9cbe9a: the reference the benchmark measures the current one against.
// SPDX-License-Identifier: GPL-2.0-or-later
// Copied from device/frame_convert.{h,cpp} of f9cbe9a unchanged but for this namespace and its comma
// operators written as one statement each (the same code); nothing but
// bench/window_bench.cpp calls it.
#include "bench/scaler_f9cbe9a.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#endif

#include "device/screen.h"

namespace scaler_f9cbe9a {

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

void ConvertPairs(const std::uint8_t* row, int width, std::uint32_t* out) {
  int x = 0;
  for (; x + 1 < width; x += 2) {
    std::uint64_t both = kPairs[(row[x] & 15) | (row[x + 1] & 15) << 4];
    std::memcpy(out + x, &both, sizeof both);
  }
  if (x < width) out[x] = Argb(row[x]);
}

#if defined(__x86_64__) || defined(__SSE2__)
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
  ConvertPairs(row + x, width - x, out + x);
}

const bool kHasShuffle = __builtin_cpu_supports("ssse3");
#endif

void ConvertRow(const std::uint8_t* row, int width, std::uint32_t* out) {
#if defined(__x86_64__) || defined(__SSE2__)
  if (kHasShuffle) return ConvertShuffled(row, width, out);
#endif
  ConvertPairs(row, width, out);
}

// Where each output pixel along one axis takes its colour: one source pixel, or two blended.
struct AxisMap {
  int size = -1, outSize = -1;             // what the map was made for
  std::vector<int> first, second, weight;  // weight of `second` in 1/256; `second` is `first` or the next
  struct Between {
    int at, source, weight;  // output pixel `at` blends pixels `source` and `source + 1`
  };
  std::vector<Between> blended;  // the output pixels whose weight is not 0, left to right
  struct Run {
    int start, length, source;  // output pixels start .. start + length - 1 all show pixel `source`
  };
  std::vector<Run> runs;  // the unblended pixels, left to right
};

// Builds the map, or keeps it when it was made for these sizes already.
void MapAxis(int size, int outSize, AxisMap& map) {
  if (map.size == size && map.outSize == outSize) return;
  map.size = size;
  map.outSize = outSize;
  int factor = std::max(1, outSize / size);
  int blown = size * factor;
  map.first.resize(outSize);
  map.second.resize(outSize);
  map.weight.resize(outSize);
  for (int i = 0; i < outSize; ++i) {
    double p = std::clamp((i + 0.5) * blown / outSize - 0.5, 0.0, blown - 1.0);
    int j = static_cast<int>(p);
    int weight = static_cast<int>(std::lround((p - j) * 256));
    int first = j / factor, second = std::min(j + 1, blown - 1) / factor;
    if (weight == 256) {
      first = second;
      weight = 0;
    }
    if (first == second) weight = 0;
    map.first[i] = first;
    map.second[i] = weight ? second : first;
    map.weight[i] = weight;
  }
  map.blended.clear();
  map.runs.clear();
  for (int i = 0; i < outSize; ++i) {
    if (map.weight[i]) {
      map.blended.push_back({i, map.first[i], map.weight[i]});
    } else if (!map.runs.empty() && map.runs.back().source == map.first[i] &&
               map.runs.back().start + map.runs.back().length == i) {
      ++map.runs.back().length;
    } else {
      map.runs.push_back({i, 1, map.first[i]});
    }
  }
}

std::uint32_t Blend(std::uint32_t a, std::uint32_t b, int weight) {
  std::uint32_t keep = 256 - weight, take = weight;
  std::uint32_t redBlue = ((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * take) >> 8 & 0xFF00FFu;
  std::uint32_t green = ((a & 0x00FF00u) * keep + (b & 0x00FF00u) * take) >> 8 & 0x00FF00u;
  return 0xFF000000u | redBlue | green;
}

void BlendPortable(const std::uint32_t* __restrict a, const std::uint32_t* __restrict b, int weight, int width,
                   std::uint32_t* __restrict out) {
  for (int x = 0; x < width; ++x) out[x] = Blend(a[x], b[x], weight);
}

#if defined(__SSE2__)
// Four pixels a round, each channel widened to 16 bits: a * (256 - weight) + b * weight stays
// below 65536, so the sum, shifted down, is the portable form's exact byte.
// `stream`: the stores go around the caches (see StreamsOutput), from the first 16-byte boundary on.
void BlendVector(const std::uint32_t* a, const std::uint32_t* b, int weight, int width, std::uint32_t* out,
                 bool stream) {
  const __m128i keep = _mm_set1_epi16(static_cast<short>(256 - weight)),
                take = _mm_set1_epi16(static_cast<short>(weight));
  const __m128i zero = _mm_setzero_si128(), alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  int x = 0;
  if (stream) {
    x = std::min(width, static_cast<int>((0 - reinterpret_cast<std::uintptr_t>(out)) % 16 / 4));
    BlendPortable(a, b, weight, x, out);
  }
  for (; x + 4 <= width; x += 4) {
    __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
    __m128i to = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
    __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(from, zero), keep),
                                _mm_mullo_epi16(_mm_unpacklo_epi8(to, zero), take));
    __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(from, zero), keep),
                                 _mm_mullo_epi16(_mm_unpackhi_epi8(to, zero), take));
    __m128i both = _mm_or_si128(_mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8)), alpha);
    if (stream)
      _mm_stream_si128(reinterpret_cast<__m128i*>(out + x), both);
    else
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), both);
  }
  BlendPortable(a + x, b + x, weight, width - x, out + x);
}
#endif

#if defined(__x86_64__)
// As BlendVector, eight pixels a round. Each 128-bit half is widened, multiplied and packed on its
// own, so the pixels come out in their order.
__attribute__((target("avx2"))) void BlendWide(const std::uint32_t* a, const std::uint32_t* b, int weight, int width,
                                               std::uint32_t* out, bool stream) {
  const __m256i keep = _mm256_set1_epi16(static_cast<short>(256 - weight)),
                take = _mm256_set1_epi16(static_cast<short>(weight));
  const __m256i zero = _mm256_setzero_si256(), alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  int x = 0;
  if (stream) {
    x = std::min(width, static_cast<int>((0 - reinterpret_cast<std::uintptr_t>(out)) % 32 / 4));
    BlendPortable(a, b, weight, x, out);
  }
  for (; x + 8 <= width; x += 8) {
    __m256i from = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x));
    __m256i to = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x));
    __m256i low = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(from, zero), keep),
                                   _mm256_mullo_epi16(_mm256_unpacklo_epi8(to, zero), take));
    __m256i high = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(from, zero), keep),
                                    _mm256_mullo_epi16(_mm256_unpackhi_epi8(to, zero), take));
    __m256i both = _mm256_or_si256(_mm256_packus_epi16(_mm256_srli_epi16(low, 8), _mm256_srli_epi16(high, 8)), alpha);
    if (stream)
      _mm256_stream_si256(reinterpret_cast<__m256i*>(out + x), both);
    else
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), both);
  }
  BlendPortable(a + x, b + x, weight, width - x, out + x);
}

const bool kHasWide = __builtin_cpu_supports("avx2");
#endif

// The widest blend the processor has.
void BlendBest(const std::uint32_t* a, const std::uint32_t* b, int weight, int width, std::uint32_t* out, bool stream) {
#if defined(__x86_64__)
  if (kHasWide) return BlendWide(a, b, weight, width, out, stream);
#endif
#if defined(__SSE2__)
  return BlendVector(a, b, weight, width, out, stream);
#endif
  (void)stream;
  BlendPortable(a, b, weight, width, out);
}

// Output larger than the processor's caches goes straight to memory, as a large memset's does:
// a store into a line not in the cache first reads it, which would double the time.
constexpr std::size_t kStreamBytes = 16 << 20;

bool StreamsOutput(int rows, int width) {
#if defined(__SSE2__)
  return static_cast<std::size_t>(rows) * width * sizeof(std::uint32_t) > kStreamBytes;
#else
  (void)rows, (void)width;
  return false;
#endif
}

void CopyRow(const std::uint32_t* from, int width, std::uint32_t* out, bool stream) {
#if defined(__SSE2__)
  if (stream) {
    int x = std::min(width, static_cast<int>((0 - reinterpret_cast<std::uintptr_t>(out)) % 16 / 4));
    std::memcpy(out, from, sizeof(std::uint32_t) * x);
    for (; x + 4 <= width; x += 4)
      _mm_stream_si128(reinterpret_cast<__m128i*>(out + x),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x)));
    std::memcpy(out + x, from + x, sizeof(std::uint32_t) * (width - x));
    return;
  }
#endif
  (void)stream;
  std::memcpy(out, from, sizeof(std::uint32_t) * width);
}

// Room past the end of a widened row: a run's last store may reach three pixels beyond it.
constexpr int kWidenSlack = 3;

void WidenRow(const std::uint32_t* __restrict source, const AxisMap& columns, std::uint32_t* __restrict out) {
#if defined(__SSE2__)
  if (columns.blended.empty() && columns.outSize == 2 * columns.size) {
    // Doubling, the window's default: four pixels become eight in two stores.
    int x = 0;
    for (; x + 4 <= columns.size; x += 4) {
      __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x), _mm_unpacklo_epi32(four, four));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x + 4), _mm_unpackhi_epi32(four, four));
    }
    for (; x < columns.size; ++x) out[2 * x] = out[2 * x + 1] = source[x];
    return;
  }
#endif
  // Runs left to right, four pixels a store; a store that overshoots its run is overwritten by the
  // runs after it, and the blended pixels come last.
  for (const AxisMap::Run& run : columns.runs) {
    std::uint32_t* to = out + run.start;
#if defined(__SSE2__)
    const __m128i pixel = _mm_set1_epi32(static_cast<int>(source[run.source]));
    for (int k = 0; k < run.length; k += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), pixel);
#else
    for (int k = 0; k < run.length; ++k) to[k] = source[run.source];
#endif
  }
  std::size_t i = 0, count = columns.blended.size();
  const AxisMap::Between* between = columns.blended.data();
#if defined(__SSE2__)
  // Two pixels a round, as in BlendVector, each with its own weight.
  const __m128i zero = _mm_setzero_si128(), alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i whole = _mm_set1_epi16(256);
  for (; i + 2 <= count; i += 2) {
    const AxisMap::Between &p = between[i], &q = between[i + 1];
    __m128i from = _mm_unpacklo_epi8(
        _mm_set_epi32(0, 0, static_cast<int>(source[q.source]), static_cast<int>(source[p.source])), zero);
    __m128i to = _mm_unpacklo_epi8(
        _mm_set_epi32(0, 0, static_cast<int>(source[q.source + 1]), static_cast<int>(source[p.source + 1])), zero);
    auto w = static_cast<short>(p.weight), v = static_cast<short>(q.weight);
    __m128i take = _mm_set_epi16(v, v, v, v, w, w, w, w), keep = _mm_sub_epi16(whole, take);
    __m128i sum = _mm_add_epi16(_mm_mullo_epi16(from, keep), _mm_mullo_epi16(to, take));
    __m128i both = _mm_or_si128(_mm_packus_epi16(_mm_srli_epi16(sum, 8), zero), alpha);
    out[p.at] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(both));
    out[q.at] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(both, 4)));
  }
#endif
  for (; i < count; ++i) {
    const AxisMap::Between& p = between[i];
    out[p.at] = Blend(source[p.source], source[p.source + 1], p.weight);
  }
}

}  // namespace

void BlendRows(const std::uint32_t* a, const std::uint32_t* b, int weight, int width, std::uint32_t* out,
               BlendPath path) {
  switch (path) {
    case BlendPath::Best: return BlendBest(a, b, weight, width, out, false);
#if defined(__SSE2__)
    case BlendPath::FourAtATime: return BlendVector(a, b, weight, width, out, false);
#else
    case BlendPath::FourAtATime: break;
#endif
    case BlendPath::Portable: break;
  }
  BlendPortable(a, b, weight, width, out);
}

namespace {

// Kept between frames: the maps until the sizes change, the rows' buffers at their largest.
AxisMap columnMap, rowMap;
std::vector<std::uint32_t> sourceRow, wideRows[2];

}  // namespace

OutputRows RowsShowing(int height, int fromRow, int toRow, int outHeight) {
  MapAxis(height, outHeight, rowMap);
  // Output row y shows source rows first[y] .. second[y]; both only grow down the picture.
  fromRow = std::max(fromRow, 0);
  toRow = std::min(toRow, height - 1);
  OutputRows span;
  if (fromRow > toRow) return span;
  span.first =
      static_cast<int>(std::lower_bound(rowMap.second.begin(), rowMap.second.end(), fromRow) - rowMap.second.begin());
  span.end = static_cast<int>(std::upper_bound(rowMap.first.begin(), rowMap.first.end(), toRow) - rowMap.first.begin());
  return span;
}

void ScaleOutputRows(const std::uint8_t* pixels, int width, int height, int outWidth, int outHeight, OutputRows rows,
                     std::uint32_t* out, int outPitch) {
  MapAxis(width, outWidth, columnMap);
  MapAxis(height, outHeight, rowMap);
  sourceRow.resize(width);
  wideRows[0].resize(outWidth + kWidenSlack);
  wideRows[1].resize(outWidth + kWidenSlack);
  // One source row widened to the output, kept for the next output rows that need it. A blend
  // takes two neighbouring rows, so even and odd rows keep a slot each and never push out the other.
  int wideRow[2] = {-1, -1};
  auto widened = [&](int row) -> const std::uint32_t* {
    int slot = row & 1;
    std::uint32_t* line = wideRows[slot].data();
    if (wideRow[slot] == row) return line;
    if (outWidth == width) {
      ConvertRow(pixels + static_cast<std::size_t>(row) * width, width, line);
    } else {
      ConvertRow(pixels + static_cast<std::size_t>(row) * width, width, sourceRow.data());
      WidenRow(sourceRow.data(), columnMap, line);
    }
    wideRow[slot] = row;
    return line;
  };
  const AxisMap& map = rowMap;
  const int first = std::max(rows.first, 0), end = std::min(rows.end, outHeight);
  const bool stream = StreamsOutput(end - first, outWidth);
  for (int y = first; y < end; ++y) {
    std::uint32_t* line = out + static_cast<std::size_t>(y - rows.first) * outPitch;
    // A row like the one above is copied from it while that is still in the cache, else from its widened row.
    bool same =
        !stream && y > rows.first && map.first[y] == map.first[y - 1] && map.weight[y] == 0 && map.weight[y - 1] == 0;
    if (same) {
      std::memcpy(line, line - outPitch, sizeof(std::uint32_t) * outWidth);
    } else if (map.weight[y] == 0) {
      CopyRow(widened(map.first[y]), outWidth, line, stream);
    } else {
      const std::uint32_t* upper = widened(map.first[y]);
      const std::uint32_t* lower = widened(map.second[y]);
      BlendBest(upper, lower, map.weight[y], outWidth, line, stream);
    }
  }
#if defined(__SSE2__)
  if (stream) _mm_sfence();  // the streamed stores are seen before anyone reads the picture
#endif
}

OutputRows ScaleRows(const std::uint8_t* pixels, int width, int height, int fromRow, int toRow, int outWidth,
                     int outHeight, std::uint32_t* out, int outPitch) {
  OutputRows span = RowsShowing(height, fromRow, toRow, outHeight);
  if (span.first < span.end)
    ScaleOutputRows(pixels, width, height, outWidth, outHeight, span,
                    out + static_cast<std::size_t>(span.first) * outPitch, outPitch);
  return span;
}

PicturePlace PlacePicture(int width, int height, bool smooth) {
  int factor = std::min(width / 640, height / 480);
  PicturePlace place{0, 0, 640 * factor, 480 * factor};
  if (smooth || factor < 1) {
    place = {0, 0, width, width * 3 / 4};
    if (place.height > height) place = {0, 0, height * 4 / 3, height};
  }
  place.x = (width - place.width) / 2;
  place.y = (height - place.height) / 2;
  return place;
}

void ScaleFrame(const std::uint8_t* pixels, int width, int height, int outWidth, int outHeight, std::uint32_t* out,
                int outPitch) {
  ScaleRows(pixels, width, height, 0, height - 1, outWidth, outHeight, out, outPitch);
}

void ConvertFrame(const std::uint8_t* pixels, int width, int height, std::uint32_t* out, int outPitch) {
  for (int y = 0; y < height; ++y)
    ConvertRow(pixels + static_cast<std::size_t>(y) * width, width, out + static_cast<std::size_t>(y) * outPitch);
}

}  // namespace scaler_f9cbe9a
