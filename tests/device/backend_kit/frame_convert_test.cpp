// Frames to window pixels: every colour exact, odd widths, sharp scaling by whole and broken factors,
// the vector blend against the portable one, and redrawing only the rows that changed.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <vector>

#include "device/backend_kit/frame_convert.h"
#include "device/screen.h"

namespace {

std::uint32_t Expected(int colour) {
  return 0xFF000000u | kPalette[colour][0] << 16 | kPalette[colour][1] << 8 | kPalette[colour][2];
}

TEST(ConvertFrame, EveryPairOfColoursAndAnOddWidth) {
  // 57 x 16: each row pairs every colour with every other, through rounds of 16 and an odd tail.
  const int width = 57, height = 16;
  std::vector<std::uint8_t> frame(width * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) frame[y * width + x] = static_cast<std::uint8_t>(x % 2 ? y : x / 2 % 16);
  std::vector<std::uint32_t> out(width * height, 0);
  ConvertFrame(frame.data(), width, height, out.data(), width);
  for (int i = 0; i < width * height; ++i) ASSERT_EQ(out[i], Expected(frame[i])) << "pixel " << i;
}

TEST(ScaleFrame, WholeFactorsCopyPixelsAndLeaveThePitchAlone) {
  const std::uint8_t frame[] = {1, 14, 4, 15};  // 2 x 2
  const int pitch = 8;                          // 6 x 4 wanted, 2 spare pixels per row
  std::vector<std::uint32_t> out(pitch * 4, 7);
  ScaleFrame(frame, 2, 2, 6, 4, out.data(), pitch);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < pitch; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      EXPECT_EQ(out[y * pitch + x], x < 6 ? Expected(frame[y / 2 * 2 + x / 3]) : 7u);
    }
}

// Five pixels on twelve (the 2.4 of mode 7's 200 rows on 480): each first doubled, then the ones
// that fall between two are blended, so every pixel keeps its own colour somewhere. Down a column
// (the rows) and along a row (the columns) alike.
class BrokenFactors : public testing::TestWithParam<bool> {};

TEST_P(BrokenFactors, BlendOnlyThePixelsBetween) {
  const bool alongRow = GetParam();
  const std::uint8_t frame[] = {1, 14, 4, 15, 2};
  struct Pixel {
    int first, second, weight;  // weight of `second` in 1/256
  } pixels[12] = {{0, 0, 0}, {0, 0, 0},   {0, 1, 149}, {1, 1, 0},   {1, 2, 64}, {2, 2, 0},
                  {2, 2, 0}, {2, 3, 192}, {3, 3, 0},   {3, 4, 107}, {4, 4, 0},  {4, 4, 0}};
  std::vector<std::uint32_t> out(12);
  if (alongRow)
    ScaleFrame(frame, 5, 1, 12, 1, out.data(), 12);
  else
    ScaleFrame(frame, 1, 5, 1, 12, out.data(), 1);
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    std::uint32_t a = Expected(frame[pixels[i].first]), b = Expected(frame[pixels[i].second]), want = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
      want |= (((a >> shift & 255) * (256 - pixels[i].weight) + (b >> shift & 255) * pixels[i].weight) >> 8) << shift;
    EXPECT_EQ(out[i], want);
  }
}

INSTANTIATE_TEST_SUITE_P(RowsAndColumns, BrokenFactors, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "AlongARow" : "DownAColumn";
                         });

std::vector<std::uint8_t> RandomFrame(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(width) * height);
  for (std::uint8_t& pixel : frame) pixel = static_cast<std::uint8_t>(random() % 16);
  return frame;
}

std::vector<std::uint32_t> Scaled(const std::vector<std::uint8_t>& frame, int width, int height, int outWidth,
                                  int outHeight) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(outWidth) * outHeight);
  ScaleFrame(frame.data(), width, height, outWidth, outHeight, out.data(), outWidth);
  return out;
}

struct NamedPath {
  BlendPath path;
  const char* name;
};
// The vector paths, widest first; a path the processor lacks takes the next narrower one.
const NamedPath kVectorPaths[] = {{BlendPath::Best, "widest vector"},
                                  {BlendPath::EightAtATime, "eight at a time"},
                                  {BlendPath::FourAtATime, "four at a time"}};

// The vector blends and the portable loop give the same bytes, through rounds of four, eight and
// sixteen and every tail.
TEST(BlendRows, VectorAndPortableGiveTheSameBytes) {
  std::mt19937 random(7);
  for (int width : {1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 61, 2883}) {
    std::vector<std::uint32_t> a(width), b(width), got(width), portable(width);
    for (int x = 0; x < width; ++x) {
      a[x] = 0xFF000000u | (random() & 0xFFFFFFu);
      b[x] = 0xFF000000u | (random() & 0xFFFFFFu);
    }
    a[0] = 0xFFFFFFFFu;  // the extremes of every channel
    b[0] = 0xFF000000u;
    for (int weight : {1, 2, 64, 128, 149, 192, 255}) {
      SCOPED_TRACE(testing::Message() << "width " << width << ", weight " << weight);
      BlendRows(a.data(), b.data(), weight, width, portable.data(), BlendPath::Portable);
      for (int x = 0; x < width; ++x) {
        std::uint32_t want = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8)
          want |= (((a[x] >> shift & 255) * (256 - weight) + (b[x] >> shift & 255) * weight) >> 8) << shift;
        ASSERT_EQ(portable[x], want) << "portable, pixel " << x;
      }
      for (const NamedPath& path : kVectorPaths) {
        std::fill(got.begin(), got.end(), 0u);
        BlendRows(a.data(), b.data(), weight, width, got.data(), path.path);
        for (int x = 0; x < width; ++x) ASSERT_EQ(got[x], portable[x]) << path.name << ", pixel " << x;
      }
    }
  }
}

// Widening a row where many pixels fall between two: every vector path, and ScaleFrame (which
// widens straight from the colour numbers where it can), gives the portable loop's bytes, through
// rounds picked from a window of neighbours (most sizes), rounds that span more than a window (a
// size barely above the row's, a smaller one), a window that would reach past the row's end, and
// every tail.
TEST(WidenPixels, VectorAndPortableGiveScaleFramesBytes) {
  std::mt19937 random(11);
  const int sizes[][2] = {{640, 900}, {640, 1024}, {640, 1440}, {640, 2880}, {320, 876}, {320, 1440}, {640, 650},
                          {640, 700}, {640, 320},  {640, 641},  {7, 23},     {9, 10},    {20, 45},    {19, 43}};
  for (const auto& size : sizes) {
    int width = size[0], outWidth = size[1];
    SCOPED_TRACE(testing::Message() << width << " widened to " << outWidth);
    std::vector<std::uint8_t> row(width);
    for (auto& colour : row) colour = static_cast<std::uint8_t>(random() % 16);
    std::vector<std::uint32_t> pixels(width);
    ConvertFrame(row.data(), width, 1, pixels.data(), width);
    std::vector<std::uint32_t> want(outWidth, 0);
    WidenPixels(pixels.data(), width, outWidth, want.data(), BlendPath::Portable);
    std::vector<std::uint32_t> scaled = Scaled(row, width, 1, outWidth, 1);
    for (int x = 0; x < outWidth; ++x) ASSERT_EQ(scaled[x], want[x]) << "ScaleFrame, output pixel " << x;
    for (const NamedPath& path : kVectorPaths) {
      std::vector<std::uint32_t> got(outWidth, 0);
      WidenPixels(pixels.data(), width, outWidth, got.data(), path.path);
      for (int x = 0; x < outWidth; ++x)
        ASSERT_EQ(got[x], want[x]) << path.name << ", output pixel " << x << " of " << outWidth;
    }
  }
}

// Widening by a whole factor: every path repeats each pixel that many times, through rounds of four
// and eight source pixels and every tail.
TEST(WidenPixels, WholeFactorsRepeatEachPixelOnEveryPath) {
  std::mt19937 random(13);
  for (int factor : {2, 3, 4, 5, 6, 7, 8, 9, 12}) {
    for (int width : {1, 3, 4, 5, 7, 8, 9, 17, 320, 325, 640}) {
      SCOPED_TRACE(testing::Message() << width << " pixels " << factor << " times");
      std::vector<std::uint32_t> pixels(width);
      for (auto& pixel : pixels) pixel = 0xFF000000u | (random() & 0xFFFFFFu);
      std::vector<NamedPath> paths(std::begin(kVectorPaths), std::end(kVectorPaths));
      paths.push_back({BlendPath::Portable, "portable"});
      for (const NamedPath& path : paths) {
        std::vector<std::uint32_t> got(width * factor + 3, 7);
        WidenPixels(pixels.data(), width, width * factor, got.data(), path.path);
        for (int x = 0; x < width * factor; ++x)
          ASSERT_EQ(got[x], pixels[x / factor]) << path.name << ", output pixel " << x << " of " << width * factor;
      }
    }
  }
}

struct Scaling {
  int width, height, outWidth, outHeight;
};

class PartialScale : public testing::TestWithParam<Scaling> {};

// A frame whose rows `from` to `to` changed, drawn over the last one's output by ScaleRows, is the
// new frame's whole output; rows outside the span it names are untouched, and the span stays near
// the changed rows' own share of the output.
TEST_P(PartialScale, ChangedRowsGiveTheWholeNewPicture) {
  const Scaling s = GetParam();
  std::vector<std::uint8_t> last = RandomFrame(s.width, s.height, 1);
  const std::vector<std::uint32_t> lastOut = Scaled(last, s.width, s.height, s.outWidth, s.outHeight);
  const int ranges[][2] = {{0, 0},
                           {0, 2},
                           {1, 1},
                           {s.height / 3, s.height / 3 + 30},
                           {s.height - 1, s.height - 1},
                           {s.height - 3, s.height - 1},
                           {0, s.height - 1}};
  for (const auto& range : ranges) {
    int from = range[0], to = std::min(range[1], s.height - 1);
    SCOPED_TRACE(testing::Message() << "rows " << from << " to " << to);
    std::vector<std::uint8_t> next = last;
    std::vector<std::uint8_t> fresh = RandomFrame(s.width, to - from + 1, from + 11);
    std::copy(fresh.begin(), fresh.end(), next.begin() + static_cast<std::ptrdiff_t>(from) * s.width);
    std::vector<std::uint32_t> out = lastOut;
    OutputRows span =
        ScaleRows(next.data(), s.width, s.height, from, to, s.outWidth, s.outHeight, out.data(), s.outWidth);
    const std::vector<std::uint32_t> want = Scaled(next, s.width, s.height, s.outWidth, s.outHeight);
    for (int y = 0; y < s.outHeight; ++y) {
      bool inside = y >= span.first && y < span.end;
      const std::uint32_t* row = out.data() + static_cast<std::size_t>(y) * s.outWidth;
      const std::uint32_t* before = lastOut.data() + static_cast<std::size_t>(y) * s.outWidth;
      ASSERT_TRUE(std::equal(row, row + s.outWidth, want.data() + static_cast<std::size_t>(y) * s.outWidth))
          << "output row " << y << " is not the new frame's (span " << span.first << " to " << span.end << ")";
      if (!inside) {
        ASSERT_TRUE(std::equal(row, row + s.outWidth, before)) << "output row " << y << " was written";
      }
    }
    int share = ((to - from + 1) * s.outHeight + s.height - 1) / s.height;
    EXPECT_LE(span.end - span.first, share + 2) << "more output rows than the changed rows reach";
  }
}

// The output scaled a band of rows at a time, each band into a buffer of its own as the window
// sends it, joins into exactly the whole picture: a band's first row never leans on the row above it.
TEST_P(PartialScale, BandsJoinIntoTheWholePicture) {
  const Scaling s = GetParam();
  std::vector<std::uint8_t> frame = RandomFrame(s.width, s.height, 5);
  const std::vector<std::uint32_t> want = Scaled(frame, s.width, s.height, s.outWidth, s.outHeight);
  for (int bandRows : {1, 2, 7, 102, s.outHeight}) {
    SCOPED_TRACE(testing::Message() << "bands of " << bandRows << " rows");
    std::vector<std::uint32_t> band(static_cast<std::size_t>(bandRows) * s.outWidth);
    for (int y = 0; y < s.outHeight; y += bandRows) {
      OutputRows rows{y, std::min(s.outHeight, y + bandRows)};
      std::fill(band.begin(), band.end(), 0x12345678u);
      ScaleOutputRows(frame.data(), s.width, s.height, s.outWidth, s.outHeight, rows, band.data(), s.outWidth);
      for (int row = rows.first; row < rows.end; ++row) {
        const std::uint32_t* got = band.data() + static_cast<std::size_t>(row - rows.first) * s.outWidth;
        ASSERT_TRUE(std::equal(got, got + s.outWidth, want.data() + static_cast<std::size_t>(row) * s.outWidth))
            << "output row " << row << " (row " << row - rows.first << " of its band) differs from the whole picture";
      }
    }
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Sizes, PartialScale, testing::Values(
    Scaling{320, 200, 1280, 960},   // the title in the default window
    Scaling{320, 200, 2560, 1920},  // the title at 4K by the whole factor
    Scaling{320, 200, 1440, 1080},  // the title filling a full-HD screen
    Scaling{640, 480, 1440, 1080},  // the menu filling a full-HD screen: columns blended too
    Scaling{640, 480, 1280, 960},   // the menu doubled
    Scaling{640, 480, 500, 375},    // a window smaller than the picture
    // Whole pictures past a 32 MiB last-level cache stream to memory, bands never: the same bytes.
    Scaling{640, 480, 3840, 2880},  // six times
    Scaling{320, 200, 3603, 2702}));  // rows of every alignment, blended both ways
// clang-format on

// A window's picture: the largest whole multiple of 640 x 480 that fits, or, `smooth` (and in a
// window smaller than 640 x 480), the largest 4:3 rectangle; centred either way.
struct PlaceCase {
  int width, height;
  bool smooth;
  PictureFit want;
};

// clang-format off
const PlaceCase kPlaces[] = {
  {1280, 960, false, {0, 0, 1280, 960}},      // the default window: the picture doubled, no bars
  {1280, 960, true, {0, 0, 1280, 960}},
  {1280, 1024, false, {0, 32, 1280, 960}},
  {1920, 1080, false, {320, 60, 1280, 960}},  // full HD: twice, black all round
  {1920, 1080, true, {240, 0, 1440, 1080}},   // filled at 4:3
  {3840, 2160, false, {640, 120, 2560, 1920}},
  {3840, 2160, true, {480, 0, 2880, 2160}},
  {1919, 1439, false, {319, 239, 1280, 960}},  // one pixel short of three times
  {1920, 1440, false, {0, 0, 1920, 1440}},
  {2000, 700, false, {680, 110, 640, 480}},   // a wide, low window: once
  {600, 500, false, {0, 25, 600, 450}},       // smaller than the picture: the largest 4:3 that fits
  {640, 300, true, {120, 0, 400, 300}},
};
// clang-format on

TEST(PlacePicture, LargestWholeFactorOrFilledAt4To3) {
  for (const PlaceCase& c : kPlaces) {
    PictureFit got = FitPicture(c.width, c.height, c.smooth ? FitRule::Smooth : FitRule::WholeOnly);
    EXPECT_TRUE(got.x == c.want.x && got.y == c.want.y && got.width == c.want.width && got.height == c.want.height)
        << c.width << " x " << c.height << (c.smooth ? " smooth" : "") << ": the picture at " << got.width << " x "
        << got.height << "+" << got.x << "+" << got.y << ", wanted " << c.want.width << " x " << c.want.height << "+"
        << c.want.x << "+" << c.want.y;
  }
}

struct FitCase {
  int width, height;
  FitRule rule;
  PictureFit want;
};

// clang-format off
const FitCase kFits[] = {
  {1920, 969, FitRule::Sharp, {320, 4, 1280, 960, 2}},       // a maximised page on full HD: twice fills 99 %
  {1366, 657, FitRule::Sharp, {245, 0, 876, 657, 0}},        // a laptop's page: once is 73 %, so filled
  {1366, 657, FitRule::WholeOnly, {363, 88, 640, 480, 1}},
  {1366, 657, FitRule::Smooth, {245, 0, 876, 657, 0}},
  {1170, 2532, FitRule::Sharp, {0, 827, 1170, 877, 0}},      // a phone upright, 390 x 844 at ratio 3
  {2532, 1170, FitRule::Sharp, {486, 0, 1560, 1170, 0}},     // and on its side
  {1280, 1024, FitRule::Sharp, {0, 32, 1280, 960, 2}},
  {2560, 1440, FitRule::Sharp, {320, 0, 1920, 1440, 3}},
  {3840, 2160, FitRule::Sharp, {480, 0, 2880, 2160, 0}},     // four times is 89 %
  {3840, 2160, FitRule::WholeOnly, {640, 120, 2560, 1920, 4}},
  {1422, 1100, FitRule::Sharp, {71, 70, 1280, 960, 2}},     // the width limits: 1280 is 90 % of 1422
  {1423, 1100, FitRule::Sharp, {0, 16, 1423, 1067, 0}},      // ... and not of 1423
  {800, 533, FitRule::Sharp, {80, 26, 640, 480, 1}},         // the height limits: 480 is 90 % of 533
  {800, 534, FitRule::Sharp, {44, 0, 712, 534, 0}},          // ... and not of 534
  {600, 500, FitRule::Sharp, {0, 25, 600, 450, 0}},          // below 640 x 480 every rule fills
  {600, 500, FitRule::WholeOnly, {0, 25, 600, 450, 0}},
  {0, 0, FitRule::Sharp, {0, 0, 0, 0, 0}},
};
// clang-format on

const char* RuleName(FitRule rule) {
  return rule == FitRule::Sharp ? "sharp" : rule == FitRule::WholeOnly ? "whole only" : "smooth";
}

TEST(FitPicture, WholeMultipleWhereItFillsNinetyPercentElseTheWhole4To3Space) {
  for (const FitCase& c : kFits) {
    PictureFit got = FitPicture(c.width, c.height, c.rule);
    EXPECT_TRUE(got.x == c.want.x && got.y == c.want.y && got.width == c.want.width && got.height == c.want.height &&
                got.factor == c.want.factor)
        << c.width << " x " << c.height << " " << RuleName(c.rule) << ": the picture at " << got.width << " x "
        << got.height << "+" << got.x << "+" << got.y << " factor " << got.factor << ", wanted " << c.want.width
        << " x " << c.want.height << "+" << c.want.x << "+" << c.want.y << " factor " << c.want.factor;
  }
}

// The maps follow the sizes: one size after another, of the frame or the output, along either axis
// or both, each is blown up by its own whole factors (every output pixel the frame pixel it lies on).
TEST(ScaleFrame, SizesTakenInTurnEachGiveTheirOwnPicture) {
  // clang-format off
  const Scaling sizes[] = {{32, 20, 96, 60}, {32, 20, 64, 40}, {32, 20, 64, 60}, {16, 10, 64, 60}, {32, 20, 96, 60},
                           {32, 20, 96, 40}, {32, 20, 32, 20}, {16, 10, 96, 60}, {16, 20, 96, 60}, {7, 5, 14, 10}};
  // clang-format on
  for (const Scaling& s : sizes) {
    SCOPED_TRACE(testing::Message() << s.width << " x " << s.height << " to " << s.outWidth << " x " << s.outHeight);
    const std::vector<std::uint8_t> frame = RandomFrame(s.width, s.height, 3);
    // Room for twice the rows, to see any written below the picture.
    std::vector<std::uint32_t> out(static_cast<std::size_t>(s.outWidth) * s.outHeight * 2, 7);
    ScaleFrame(frame.data(), s.width, s.height, s.outWidth, s.outHeight, out.data(), s.outWidth);
    ASSERT_TRUE(std::all_of(out.begin() + s.outWidth * s.outHeight, out.end(), [](std::uint32_t p) { return p == 7; }))
        << "rows written below the picture";
    for (int y = 0; y < s.outHeight; ++y)
      for (int x = 0; x < s.outWidth; ++x)
        ASSERT_EQ(out[y * s.outWidth + x],
                  Expected(frame[y * s.height / s.outHeight * s.width + x * s.width / s.outWidth]))
            << "pixel " << x << "," << y;
  }
}

}  // namespace
