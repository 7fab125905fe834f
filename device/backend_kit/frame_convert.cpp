// Colour numbers to window pixels through the 16 colours, two pixels per table look-up.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/backend_kit/frame_convert.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#endif

#include "device/screen.h"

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
  // Each round of eight output pixels takes its first pixels from the eight source pixels at
  // windowBase[round] and its second ones from the eight after windowBase[round] + 1, at
  // windowFirst[i] and windowSecond[i] inside them; `windowed` when every round fits so.
  bool windowed = false;
  std::vector<int> windowBase, windowFirst, windowSecond;
  // Where every output pixel i shows source pixel i / whole (0 where the factor is not whole): a
  // round of eight source pixels gives 8 * whole output pixels, the pixel at place t of them being
  // wholePixel[t] of the round, and wholeBytes the same for rounds of four as byte places.
  int whole = 0;
  std::vector<int> wholePixel;
  std::vector<std::uint8_t> wholeBytes;
  // Rounds of sixteen output pixels: round r takes both pixels of each of its output pixels from the
  // sixteen source pixels at sixteenBase[r], and word i holds output pixel i's two places among them
  // and its weight, as first | second << 4 | weight << 8 | weight << 24; `sixteenFits` when every
  // round fits so.
  bool sixteenFits = false;
  std::vector<int> sixteenBase;
  std::vector<std::uint32_t> sixteenWords;
  // Each output pixel's weights, of its first pixel and of its second, in both 16-bit halves of a 32-bit lane.
  std::vector<std::uint32_t> keepPairs, takePairs;
};

// The eight-pixel windows the 256-bit widening reads each round from.
void MapWindows(int outSize, AxisMap& map) {
  map.windowed = true;
  map.windowBase.assign(outSize / 8, 0);
  map.windowFirst.assign(outSize, 0);
  map.windowSecond.assign(outSize, 0);
  for (int round = 0; round < outSize / 8; ++round) {
    int base = map.first[8 * round];
    map.windowBase[round] = base;
    for (int i = 8 * round; i < 8 * round + 8; ++i) {
      int from = map.first[i] - base;
      int to = map.second[i] - base - 1;
      if (from > 7 || to > 7) map.windowed = false;
      // A pixel with no weight takes nothing from its second pixel: any place in the window will do.
      map.windowFirst[i] = from;
      map.windowSecond[i] = map.weight[i] ? to : 0;
    }
  }
}

// The repeats of a whole factor: which source pixel each of eight (and each byte of four) output pixels shows.
void MapWholeFactor(int outSize, int size, int factor, AxisMap& map) {
  map.whole = outSize == size * factor ? factor : 0;
  map.wholePixel.resize(8 * static_cast<std::size_t>(map.whole));
  for (int t = 0; t < 8 * map.whole; ++t) map.wholePixel[t] = t / map.whole;
  map.wholeBytes.resize(16 * static_cast<std::size_t>(map.whole));
  for (int t = 0; t < 16 * map.whole; ++t) map.wholeBytes[t] = static_cast<std::uint8_t>(t / 4 / map.whole * 4 + t % 4);
}

// The sixteen-pixel windows of the 512-bit widening: positions and weight packed in one word a pixel.
void MapSixteen(int outSize, AxisMap& map) {
  map.sixteenFits = true;
  map.sixteenBase.assign(outSize / 16, 0);
  map.sixteenWords.assign(outSize, 0);
  for (int round = 0; round < outSize / 16; ++round) {
    int base = map.first[16 * round];
    map.sixteenBase[round] = base;
    for (int i = 16 * round; i < 16 * round + 16; ++i) {
      // `second` is `first` where the weight is 0, and never left of it.
      int from = map.first[i] - base, to = map.second[i] - base;
      if (to > 15) map.sixteenFits = false;
      auto weight = static_cast<std::uint32_t>(map.weight[i]);
      map.sixteenWords[i] =
          static_cast<std::uint32_t>(from & 15) | static_cast<std::uint32_t>(to & 15) << 4 | weight << 8 | weight << 24;
    }
  }
}

// Each output pixel's weights as 16-bit pairs, and the axis cut into blended pixels and runs of one source.
void MapPairsAndRuns(int outSize, AxisMap& map) {
  map.keepPairs.resize(outSize);
  map.takePairs.resize(outSize);
  for (int i = 0; i < outSize; ++i) {
    map.keepPairs[i] = static_cast<std::uint32_t>(256 - map.weight[i]) * 0x10001u;
    map.takePairs[i] = static_cast<std::uint32_t>(map.weight[i]) * 0x10001u;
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
  MapWindows(outSize, map);
  MapWholeFactor(outSize, size, factor, map);
  MapSixteen(outSize, map);
  MapPairsAndRuns(outSize, map);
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
// The blend with no widening: red and blue sit in the low bytes of the pixel's 16-bit halves, green
// and alpha in the high ones. Each channel's a * keep + b * take (keep + take = 256) stays below
// 65536 in its half, and the half's high byte is the portable form's exact byte.
__attribute__((target("avx2"))) inline __m256i BlendLanes(__m256i a, __m256i b, __m256i keep, __m256i take) {
  const __m256i low = _mm256_set1_epi16(0x00FF), green = _mm256_set1_epi32(0x0000FF00),
                alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  __m256i redBlue = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(a, low), keep),
                                     _mm256_mullo_epi16(_mm256_and_si256(b, low), take));
  __m256i greenAlpha = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(a, 8), keep),
                                        _mm256_mullo_epi16(_mm256_srli_epi16(b, 8), take));
  return _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi16(redBlue, 8), _mm256_and_si256(greenAlpha, green)), alpha);
}

// As BlendVector, eight pixels a round, each channel as a + (b - a) * weight / 256 rounded down,
// the same byte since a * 256 divides exactly. (b - a) * weight is one multiply-add of the two rows'
// bytes interleaved, whose weights are signed bytes: above 128 the blend starts from b and takes
// (a - b) * (256 - weight) instead, and at 128 it is the mean rounded down.
__attribute__((target("avx2"))) void BlendWide(const std::uint32_t* a, const std::uint32_t* b, int weight, int width,
                                               std::uint32_t* out, bool stream) {
  const bool fromB = weight > 128;
  const std::uint32_t* start = fromB ? b : a;
  const int part = fromB ? 256 - weight : weight;
  // Weights of a and b in each pair of interleaved bytes.
  const __m256i weights = _mm256_set1_epi16(
      static_cast<short>(fromB ? (part & 0xFF) | (-part & 0xFF) << 8 : (-part & 0xFF) | (part & 0xFF) << 8));
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u)), one = _mm256_set1_epi8(1);
  int x = 0;
  if (stream) {
    x = std::min(width, static_cast<int>((0 - reinterpret_cast<std::uintptr_t>(out)) % 32 / 4));
    BlendPortable(a, b, weight, x, out);
  }
  for (; x + 8 <= width; x += 8) {
    __m256i from = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x));
    __m256i to = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x));
    __m256i both;
    if (weight == 128) {
      both = _mm256_sub_epi8(_mm256_avg_epu8(from, to), _mm256_and_si256(_mm256_xor_si256(from, to), one));
    } else {
      __m256i low = _mm256_srai_epi16(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(from, to), weights), 8);
      __m256i high = _mm256_srai_epi16(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(from, to), weights), 8);
      both = _mm256_add_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(start + x)),
                             _mm256_packs_epi16(low, high));
    }
    both = _mm256_or_si256(both, alpha);
    if (stream)
      _mm256_stream_si256(reinterpret_cast<__m256i*>(out + x), both);
    else
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), both);
  }
  BlendPortable(a + x, b + x, weight, width - x, out + x);
}

// The 512-bit paths. GCC 12 warns of the undefined vector its unmasked 512-bit intrinsics start from.
#define VANTORISK_WIDEST __attribute__((target("avx512f,avx512bw,avx512vl")))
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// BlendLanes sixteen pixels at once, the last three steps in two.
VANTORISK_WIDEST inline __m512i BlendLanesWidest(__m512i a, __m512i b, __m512i keep, __m512i take) {
  const __m512i low = _mm512_set1_epi16(0x00FF), green = _mm512_set1_epi32(0x0000FF00),
                alpha = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
  __m512i redBlue = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_and_si512(a, low), keep),
                                     _mm512_mullo_epi16(_mm512_and_si512(b, low), take));
  __m512i greenAlpha = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_srli_epi16(a, 8), keep),
                                        _mm512_mullo_epi16(_mm512_srli_epi16(b, 8), take));
  // 0xF8: the first, or the second where the third has its bits
  __m512i both = _mm512_ternarylogic_epi32(_mm512_srli_epi16(redBlue, 8), greenAlpha, green, 0xF8);
  return _mm512_or_si512(both, alpha);
}

// As BlendVector, sixteen pixels a round, the last few through a mask.
VANTORISK_WIDEST void BlendWidest(const std::uint32_t* a, const std::uint32_t* b, int weight, int width,
                                  std::uint32_t* out, bool stream) {
  const __m512i keep = _mm512_set1_epi16(static_cast<short>(256 - weight)),
                take = _mm512_set1_epi16(static_cast<short>(weight));
  int x = 0;
  if (stream) {
    x = std::min(width, static_cast<int>((0 - reinterpret_cast<std::uintptr_t>(out)) % 64 / 4));
    BlendPortable(a, b, weight, x, out);
  }
  for (; x + 16 <= width; x += 16) {
    __m512i both = BlendLanesWidest(_mm512_loadu_si512(a + x), _mm512_loadu_si512(b + x), keep, take);
    if (stream)
      _mm512_stream_si512(reinterpret_cast<__m512i*>(out + x), both);
    else
      _mm512_storeu_si512(out + x, both);
  }
  if (x < width) {
    auto rest = static_cast<__mmask16>((1u << (width - x)) - 1);
    _mm512_mask_storeu_epi32(
        out + x, rest,
        BlendLanesWidest(_mm512_maskz_loadu_epi32(rest, a + x), _mm512_maskz_loadu_epi32(rest, b + x), keep, take));
  }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

const bool kHasWide = __builtin_cpu_supports("avx2");
const bool kHasWidest =
    __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
#endif

// The widest blend the processor has.
void BlendBest(const std::uint32_t* a, const std::uint32_t* b, int weight, int width, std::uint32_t* out, bool stream) {
#if defined(__x86_64__)
  if (kHasWidest) return BlendWidest(a, b, weight, width, out, stream);
  if (kHasWide) return BlendWide(a, b, weight, width, out, stream);
#endif
#if defined(__SSE2__)
  return BlendVector(a, b, weight, width, out, stream);
#endif
  (void)stream;
  BlendPortable(a, b, weight, width, out);
}

#if defined(__SSE2__)
// The last-level cache's size as the system tells it, at most 16 MiB: a server's cache of hundreds of
// MB is shared by all its cores, and output that large is cold by the time anyone reads it. (Only
// where the output can stream: the page, which cannot, links no file reading for it.)
std::size_t LastLevelCacheBytes() {
  std::size_t bytes = 16u << 20;
  if (std::FILE* file = std::fopen("/sys/devices/system/cpu/cpu0/cache/index3/size", "r")) {
    unsigned long kib = 0;
    if (std::fscanf(file, "%luK", &kib) == 1 && kib >= 1024) bytes = std::min<std::size_t>(kib << 10, bytes);
    std::fclose(file);
  }
  return bytes;
}

// Output larger than a quarter of the last-level cache goes straight to memory, as a large memset's
// does: a store into a line not in the cache first reads it, which would double the time, and a
// picture that large (shared with the other cores' work) has mostly left the cache by the next
// frame. Smaller output, as the window's 2 MB bands, is written through the cache, where whoever
// reads the picture next finds it.
const std::size_t kStreamBytes = LastLevelCacheBytes() / 4;
#endif

bool StreamsOutput(int rows, int width) {
#if defined(__SSE2__)
  return static_cast<std::size_t>(rows) * width * sizeof(std::uint32_t) > kStreamBytes;
#else
  (void)rows, (void)width;
  return false;
#endif
}

#if defined(__x86_64__)
// Streams a row 32 bytes a store from the first 32-byte boundary on: half the stores of 16-byte ones
// for the same bytes, so the store queue drains to memory as fast as a memset's.
__attribute__((target("avx2"))) void StreamRowWide(const std::uint32_t* from, int width, std::uint32_t* out) {
  int x = std::min(width, static_cast<int>((0 - reinterpret_cast<std::uintptr_t>(out)) % 32 / 4));
  std::memcpy(out, from, sizeof(std::uint32_t) * x);
  for (; x + 16 <= width; x += 16) {
    __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + x));
    __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + x + 8));
    _mm256_stream_si256(reinterpret_cast<__m256i*>(out + x), low);
    _mm256_stream_si256(reinterpret_cast<__m256i*>(out + x + 8), high);
  }
  for (; x + 8 <= width; x += 8)
    _mm256_stream_si256(reinterpret_cast<__m256i*>(out + x),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + x)));
  std::memcpy(out + x, from + x, sizeof(std::uint32_t) * (width - x));
}
#endif

void CopyRow(const std::uint32_t* from, int width, std::uint32_t* out, bool stream) {
#if defined(__x86_64__)
  if (stream && kHasWide) return StreamRowWide(from, width, out);
#endif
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
// Room past the end of a source row: a window of sixteen may start at its last pixel.
constexpr int kWindowSlack = 16;

// Every output pixel i of the row blends source pixels first[i] and second[i] by weight[i] (0: the
// first alone, exactly), one loop with no branch on the map, for rows where blended pixels are common.
void WidenPortable(const std::uint32_t* __restrict source, const AxisMap& columns, int from,
                   std::uint32_t* __restrict out) {
  const int* first = columns.first.data();
  const int* second = columns.second.data();
  const int* weight = columns.weight.data();
  for (int i = from; i < columns.outSize; ++i) out[i] = Blend(source[first[i]], source[second[i]], weight[i]);
}

#if defined(__SSE2__)
// Four pixels a round, as BlendVector, each pair of pixels with its own weights in 16-bit lanes.
void WidenFour(const std::uint32_t* __restrict source, const AxisMap& columns, std::uint32_t* __restrict out) {
  const int* first = columns.first.data();
  const int* second = columns.second.data();
  const int* weight = columns.weight.data();
  const __m128i zero = _mm_setzero_si128(), alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i whole = _mm_set1_epi16(256);
  int i = 0;
  for (; i + 4 <= columns.outSize; i += 4) {
    __m128i a = _mm_set_epi32(static_cast<int>(source[first[i + 3]]), static_cast<int>(source[first[i + 2]]),
                              static_cast<int>(source[first[i + 1]]), static_cast<int>(source[first[i]]));
    __m128i b = _mm_set_epi32(static_cast<int>(source[second[i + 3]]), static_cast<int>(source[second[i + 2]]),
                              static_cast<int>(source[second[i + 1]]), static_cast<int>(source[second[i]]));
    __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weight + i));
    w = _mm_or_si128(w, _mm_slli_epi32(w, 16));  // each weight in both 16-bit halves of its pixel
    __m128i takeLow = _mm_unpacklo_epi32(w, w), takeHigh = _mm_unpackhi_epi32(w, w);
    __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), _mm_sub_epi16(whole, takeLow)),
                                _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), takeLow));
    __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), _mm_sub_epi16(whole, takeHigh)),
                                 _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), takeHigh));
    __m128i both = _mm_or_si128(_mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8)), alpha);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), both);
  }
  WidenPortable(source, columns, i, out);
}
#endif

#if defined(__x86_64__)
// Eight pixels a round, each of its two sources picked out of eight neighbouring source pixels by
// one permutation; `source` has room for eight pixels past its end.
__attribute__((target("avx2"))) void WidenWindowed(const std::uint32_t* __restrict source, const AxisMap& columns,
                                                   std::uint32_t* __restrict out) {
  const int* base = columns.windowBase.data();
  const int* from = columns.windowFirst.data();
  const int* to = columns.windowSecond.data();
  const std::uint32_t* keepPairs = columns.keepPairs.data();
  const std::uint32_t* takePairs = columns.takePairs.data();
  int i = 0;
  for (int round = 0; i + 8 <= columns.outSize; ++round, i += 8) {
    const std::uint32_t* window = source + base[round];
    __m256i nearer = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window));
    __m256i further = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window + 1));
    __m256i a = _mm256_permutevar8x32_epi32(nearer, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i)));
    __m256i b = _mm256_permutevar8x32_epi32(further, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to + i)));
    __m256i keep = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(keepPairs + i));
    __m256i take = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(takePairs + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), BlendLanes(a, b, keep, take));
  }
  WidenPortable(source, columns, i, out);
}

// As WidenWindowed, both sources gathered, for maps whose rounds span more than eight source pixels.
__attribute__((target("avx2"))) void WidenWide(const std::uint32_t* __restrict source, const AxisMap& columns,
                                               std::uint32_t* __restrict out) {
  if (columns.windowed) return WidenWindowed(source, columns, out);
  const int* first = columns.first.data();
  const int* second = columns.second.data();
  const std::uint32_t* keepPairs = columns.keepPairs.data();
  const std::uint32_t* takePairs = columns.takePairs.data();
  const auto* pixels = reinterpret_cast<const int*>(source);
  int i = 0;
  for (; i + 8 <= columns.outSize; i += 8) {
    __m256i a = _mm256_i32gather_epi32(pixels, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + i)), 4);
    __m256i b = _mm256_i32gather_epi32(pixels, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second + i)), 4);
    __m256i keep = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(keepPairs + i));
    __m256i take = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(takePairs + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), BlendLanes(a, b, keep, take));
  }
  WidenPortable(source, columns, i, out);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Sixteen output pixels of a row from the sixteen source pixels in `window` and their words (see AxisMap).
VANTORISK_WIDEST inline __m512i WidenRound(__m512i window, __m512i words) {
  __m512i a = _mm512_permutexvar_epi32(words, window);
  __m512i b = _mm512_permutexvar_epi32(_mm512_srli_epi32(words, 4), window);
  __m512i take = _mm512_srli_epi16(words, 8);
  return BlendLanesWidest(a, b, _mm512_sub_epi16(_mm512_set1_epi16(256), take), take);
}

// As WidenWindowed, sixteen pixels a round; else as WidenWide.
VANTORISK_WIDEST void WidenWidest(const std::uint32_t* __restrict source, const AxisMap& columns,
                                  std::uint32_t* __restrict out) {
  if (!columns.sixteenFits) return WidenWide(source, columns, out);
  const int* base = columns.sixteenBase.data();
  const std::uint32_t* words = columns.sixteenWords.data();
  int i = 0;
  for (int round = 0; i + 16 <= columns.outSize; ++round, i += 16)
    _mm512_storeu_si512(out + i, WidenRound(_mm512_loadu_si512(source + base[round]), _mm512_loadu_si512(words + i)));
  WidenPortable(source, columns, i, out);
}

const std::array<std::uint32_t, 16> kColours = [] {
  std::array<std::uint32_t, 16> colours{};
  for (int colour = 0; colour < 16; ++colour) colours[colour] = Argb(colour);
  return colours;
}();

// As WidenWidest, straight from a row of colour numbers: each round's sixteen numbers become their
// colours by one permutation of the 16 colours, so the row is never converted on its own. The last
// rounds read only the row's own bytes.
VANTORISK_WIDEST void WidenNumbers(const std::uint8_t* __restrict row, int width, const AxisMap& columns,
                                   std::uint32_t* __restrict out) {
  const __m512i colours = _mm512_loadu_si512(kColours.data());
  const int* base = columns.sixteenBase.data();
  const std::uint32_t* words = columns.sixteenWords.data();
  int i = 0, round = 0;
  for (; i + 16 <= columns.outSize && base[round] + 16 <= width; ++round, i += 16) {
    __m512i numbers = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + base[round])));
    _mm512_storeu_si512(out + i, WidenRound(_mm512_permutexvar_epi32(numbers, colours), _mm512_loadu_si512(words + i)));
  }
  for (; i + 16 <= columns.outSize; ++round, i += 16) {
    auto inside = static_cast<__mmask16>((1u << (width - base[round])) - 1);
    __m512i numbers = _mm512_cvtepu8_epi32(_mm_maskz_loadu_epi8(inside, row + base[round]));
    _mm512_storeu_si512(out + i, WidenRound(_mm512_permutexvar_epi32(numbers, colours), _mm512_loadu_si512(words + i)));
  }
  const int* first = columns.first.data();
  const int* second = columns.second.data();
  const int* weight = columns.weight.data();
  for (; i < columns.outSize; ++i)
    out[i] = Blend(kColours[row[first[i]] & 15], kColours[row[second[i]] & 15], weight[i]);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

void WidenBlended(const std::uint32_t* source, const AxisMap& columns, std::uint32_t* out, BlendPath path) {
#if defined(__x86_64__)
  if (path == BlendPath::Best && kHasWidest) return WidenWidest(source, columns, out);
  if ((path == BlendPath::Best || path == BlendPath::EightAtATime) && kHasWide) return WidenWide(source, columns, out);
#endif
#if defined(__SSE2__)
  if (path != BlendPath::Portable) return WidenFour(source, columns, out);
#endif
  (void)path;
  WidenPortable(source, columns, 0, out);
}

// Every output pixel by its run of repeats of one source pixel, and the blended ones one by one.
void WidenRuns(const std::uint32_t* __restrict source, const AxisMap& columns, std::uint32_t* __restrict out) {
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

// Whole factors: each pixel repeated `whole` times, the repeats of a round of source pixels
// picked out of one register load by a fixed shuffle for each store. The pixels short of a whole
// round at the row's end are repeated one by one.
#if defined(__x86_64__) || defined(__SSE2__)
void WidenWholeTail(const std::uint32_t* source, const AxisMap& columns, int from, std::uint32_t* out) {
  for (int x = from; x < columns.size; ++x) std::fill_n(out + x * columns.whole, columns.whole, source[x]);
}

// Four source pixels a round, `whole` stores of four, each one byte shuffle.
__attribute__((target("ssse3"))) void WidenWholeFour(const std::uint32_t* source, const AxisMap& columns,
                                                     std::uint32_t* out) {
  const int whole = columns.whole;
  const auto* places = reinterpret_cast<const __m128i*>(columns.wholeBytes.data());
  int x = 0;
  for (; x + 4 <= columns.size; x += 4) {
    __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
    auto* to = reinterpret_cast<__m128i*>(out + x * whole);
    for (int j = 0; j < whole; ++j) _mm_storeu_si128(to + j, _mm_shuffle_epi8(four, _mm_loadu_si128(places + j)));
  }
  WidenWholeTail(source, columns, x, out);
}
#endif

#if defined(__SSE2__)
// Doubling, the window's default, with what every x86-64 has: four pixels become eight in two stores.
void DoubleFour(const std::uint32_t* source, const AxisMap& columns, std::uint32_t* out) {
  int x = 0;
  for (; x + 4 <= columns.size; x += 4) {
    __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x), _mm_unpacklo_epi32(four, four));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x + 4), _mm_unpackhi_epi32(four, four));
  }
  WidenWholeTail(source, columns, x, out);
}
#endif

#if defined(__x86_64__)
// Eight source pixels a round, `whole` stores of eight, each one permutation.
__attribute__((target("avx2"))) void WidenWholeWide(const std::uint32_t* source, const AxisMap& columns,
                                                    std::uint32_t* out) {
  const int whole = columns.whole;
  const auto* places = reinterpret_cast<const __m256i*>(columns.wholePixel.data());
  int x = 0;
  if (whole == 3) {
    // The menu's three times, its three shuffles kept in registers.
    const __m256i p0 = _mm256_loadu_si256(places), p1 = _mm256_loadu_si256(places + 1),
                  p2 = _mm256_loadu_si256(places + 2);
    for (; x + 8 <= columns.size; x += 8) {
      __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x));
      auto* to = reinterpret_cast<__m256i*>(out + x * 3);
      _mm256_storeu_si256(to, _mm256_permutevar8x32_epi32(eight, p0));
      _mm256_storeu_si256(to + 1, _mm256_permutevar8x32_epi32(eight, p1));
      _mm256_storeu_si256(to + 2, _mm256_permutevar8x32_epi32(eight, p2));
    }
  }
  for (; x + 8 <= columns.size; x += 8) {
    __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x));
    auto* to = reinterpret_cast<__m256i*>(out + x * whole);
    for (int j = 0; j < whole; ++j)
      _mm256_storeu_si256(to + j, _mm256_permutevar8x32_epi32(eight, _mm256_loadu_si256(places + j)));
  }
  WidenWholeTail(source, columns, x, out);
}
#endif

void WidenWhole(const std::uint32_t* source, const AxisMap& columns, std::uint32_t* out, BlendPath path) {
#if defined(__SSE2__)
  // Doubling keeps its 128-bit unpacks: at the window's default 1280 x 960 permutations were no quicker.
  if (path != BlendPath::Portable && columns.whole == 2) return DoubleFour(source, columns, out);
#endif
#if defined(__x86_64__)
  if ((path == BlendPath::Best || path == BlendPath::EightAtATime) && kHasWide)
    return WidenWholeWide(source, columns, out);
#endif
#if defined(__x86_64__) || defined(__SSE2__)
  if (path != BlendPath::Portable && kHasShuffle) return WidenWholeFour(source, columns, out);
#endif
  (void)path;
  WidenRuns(source, columns, out);
}

// Where one pixel in ten or more is blended, one loop over every pixel beats the runs.
bool WidensBlended(const AxisMap& columns) {
  return columns.blended.size() * 10 >= static_cast<std::size_t>(columns.outSize);
}

void WidenRow(const std::uint32_t* __restrict source, const AxisMap& columns, std::uint32_t* __restrict out) {
  if (WidensBlended(columns)) return WidenBlended(source, columns, out, BlendPath::Best);
  if (columns.whole) return WidenWhole(source, columns, out, BlendPath::Best);
  WidenRuns(source, columns, out);
}

}  // namespace

void BlendRows(const std::uint32_t* a, const std::uint32_t* b, int weight, int width, std::uint32_t* out,
               BlendPath path) {
  switch (path) {
    case BlendPath::Best: return BlendBest(a, b, weight, width, out, false);
#if defined(__x86_64__)
    case BlendPath::EightAtATime:
      if (kHasWide) return BlendWide(a, b, weight, width, out, false);
      return BlendVector(a, b, weight, width, out, false);
#else
    case BlendPath::EightAtATime: break;
#endif
#if defined(__SSE2__)
    case BlendPath::FourAtATime: return BlendVector(a, b, weight, width, out, false);
#else
    case BlendPath::FourAtATime: break;
#endif
    case BlendPath::Portable: break;
  }
  BlendPortable(a, b, weight, width, out);
}

void WidenPixels(const std::uint32_t* source, int width, int outWidth, std::uint32_t* out, BlendPath path) {
  AxisMap map;
  MapAxis(width, outWidth, map);
  std::vector<std::uint32_t> room(source, source + width);
  room.resize(width + kWindowSlack);
  if (map.whole) return WidenWhole(room.data(), map, out, path);
  WidenBlended(room.data(), map, out, path);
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
  sourceRow.resize(width + kWindowSlack);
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
#if defined(__x86_64__)
    } else if (kHasWidest && columnMap.sixteenFits && WidensBlended(columnMap)) {
      WidenNumbers(pixels + static_cast<std::size_t>(row) * width, width, columnMap, line);
#endif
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

PictureFit FitPicture(int width, int height, FitRule rule) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // The largest 4:3 space, and the side that limits it.
  bool widthLimits = width * 3 / 4 <= height;
  PictureFit fit{0, 0, width, width * 3 / 4, 0};
  if (!widthLimits) fit = {0, 0, height * 4 / 3, height, 0};
  int factor = std::min(width / 640, height / 480);
  bool fills = widthLimits ? 640 * factor * 10 >= width * 9 : 480 * factor * 10 >= height * 9;
  if (factor >= 1 && (rule == FitRule::WholeOnly || (rule == FitRule::Sharp && fills)))
    fit = {0, 0, 640 * factor, 480 * factor, factor};
  fit.x = (width - fit.width) / 2;
  fit.y = (height - fit.height) / 2;
  return fit;
}

void ScaleFrame(const std::uint8_t* pixels, int width, int height, int outWidth, int outHeight, std::uint32_t* out,
                int outPitch) {
  ScaleRows(pixels, width, height, 0, height - 1, outWidth, outHeight, out, outPitch);
}

void ConvertFrame(const std::uint8_t* pixels, int width, int height, std::uint32_t* out, int outPitch) {
  for (int y = 0; y < height; ++y)
    ConvertRow(pixels + static_cast<std::size_t>(y) * width, width, out + static_cast<std::size_t>(y) * outPitch);
}
