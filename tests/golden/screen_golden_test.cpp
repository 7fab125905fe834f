// Every kind of screen the program shows, and both glyph tables, pinned pixel for pixel by a readable PNG
// under tests/golden/.
// SPDX-License-Identifier: GPL-2.0-or-later
//
// A mismatch writes NAME-actual.png and NAME-diff.png (differing pixels in bright red over a grey copy of the
// golden) into the build folder's golden-diffs/ and names the first differing pixels with both colours.
// VANTORISK_UPDATE_GOLDENS=1 writes the screens as the new goldens instead; look at each one before
// committing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "device/backend_kit/png_file.h"
#include "device/font.h"
#include "device/screen.h"
#include "tests/support/png_read.h"
#include "tests/support/replay.h"

namespace {

namespace fs = std::filesystem;

// Text cells left out of the comparison.
struct CellSpan {
  int row = 0, column = 0, length = 0;
};

struct GoldenCase {
  const char* name;
  std::string script;        // runner tokens; KEY*N stands for N presses of KEY
  int frame = 0;             // 0: the screen where the run stopped; -k: the k-th presented frame from the last
  std::string scores = "";   // scores.dat before the run
  bool maskAddress = false;  // the failure report's address moves with the source line it names: not compared
};

// Failure messages name a case by its name alone.
void PrintTo(const GoldenCase& c, std::ostream* out) { *out << c.name; }

std::string Records(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "Player" + std::to_string(i) + " " + std::to_string(i * 100) + " \r\n";
  return text;
}

// Ten boards walked left along row 2 into its bomb (the first ten deals put it in columns 10, 5, 4, 3, 4, 3,
// 10, 12, 12 and 11 of that row).
constexpr const char* kTenBombs = "x 1 Left*4 Left*9 Left*10 Left*11 Left*10 Left*11 Left*4 Left*2 Left*2 Left*3";

// clang-format off
const GoldenCase kCases[] = {
    {"title-walker-going-right", "wait:1"},                    // the walker at x 128
    {"title-walker-going-left", "wait:5"},                     // at x 146 on the way back
    {"title-left-by-a-key", "x", -2},                          // its last frame: the walker already gone
    {"menu", "x"},
    {"deal-flash", "x 1", -2},                                 // shown only until the first turn clears it
    {"first-turn", "x 1"},
    {"bomb-tombstone", "x 1 Left*4"},
    {"teleport-message", "x 1 Down*6 Left*6"},                 // onto teleportB at cell (8, 8)
    {"turn-after-throw", "x 1 Down*6 Left*6 wait:3"},          // thrown to cell (11, 13)
    {"turn-after-exit", "x 1 Left*3 Down*2 Left Down Left*8 Down*6"},
    {"you-lose", kTenBombs + std::string(" Enter")},
    {"name-prompt-typing", "x 1 Esc A n"},
    {"list-scrolled", "x 2", 0, Records(31)},                  // heading and three records scrolled off
    {"completed", "x 3", -2, Records(2)},                     // shown only until the menu clears it
    {"menu-after-clear", "x 3", 0, Records(2)},               // rebuilt from a cleared screen
    {"farewell", "x 4"},
    {"failure-report", "x 2", 0, "Ann 300 \r\n  ", true},     // spaces after the last line end
    {"break-report", "wait:0.5 Ctrl+Break"},                   // the title scrolls up one row
};
// clang-format on

std::string Colour(int n) {
  if (n < 0 || n > 15) return std::to_string(n);
  return std::to_string(n) + " (" + std::to_string(kPalette[n][0]) + "," + std::to_string(kPalette[n][1]) + "," +
         std::to_string(kPalette[n][2]) + ")";
}

bool Ignored(const CellSpan& span, int width, int x, int y) {
  if (span.length == 0) return false;
  int cellHeight = width == 320 ? 8 : 16;
  int row = y / cellHeight + 1, column = x / 8 + 1;
  return row == span.row && column >= span.column && column < span.column + span.length;
}

// The cells of the "XXXX:XXXX" after " at address " in the report the transcript holds.
CellSpan AddressCells(const Replay& r) {
  const std::string marker = " at address ";
  for (const std::string& line : r.transcript) {
    int row = 0, column = 0, used = 0;
    if (std::sscanf(line.c_str(), "text %d,%d: %n", &row, &column, &used) != 2) continue;
    std::size_t at = line.find(marker);
    if (at == std::string::npos) continue;
    return {row, column + static_cast<int>(at + marker.size()) - used, 9};
  }
  ADD_FAILURE() << "no failure report in the transcript";
  return {};
}

// Compares a picture of colour numbers with tests/golden/NAME.png, or writes it there under
// VANTORISK_UPDATE_GOLDENS=1.
void ExpectMatchesGolden(const std::string& name, const std::vector<std::uint8_t>& actual, int width, int height,
                         const CellSpan& ignore = {}) {
  const fs::path golden = fs::path(VANTORISK_SOURCE_DIR) / "tests/golden" / (name + ".png");
  std::string error;
  if (const char* update = std::getenv("VANTORISK_UPDATE_GOLDENS"); update && std::string(update) == "1") {
    ASSERT_TRUE(WritePng(golden.string(), actual.data(), width, height, error)) << error;
    std::cout << "wrote " << golden.string() << "\n";
    return;
  }
  ASSERT_TRUE(fs::exists(golden)) << golden << " is missing; make it with VANTORISK_UPDATE_GOLDENS=1";
  Png expected = ReadPng(golden.string());
  ASSERT_EQ(expected.width, width) << "picture width";
  ASSERT_EQ(expected.height, height) << "picture height";
  std::vector<std::uint8_t> diff(actual.size());
  std::ostringstream first;
  int differing = 0;
  int left = width, top = height, right = -1, bottom = -1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int want = ColourNumber(expected.palette.at(expected.At(x, y)));
      int got = actual[y * width + x];
      bool same = want == got || Ignored(ignore, width, x, y);
      diff[y * width + x] = same ? (want == 0 ? 0 : 8) : 12;
      if (same) continue;
      if (++differing <= 5)
        first << "\n  (" << x << "," << y << "): golden " << Colour(want) << ", actual " << Colour(got);
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (differing == 0) return;
  const fs::path out = fs::path(VANTORISK_BUILD_DIR) / "golden-diffs";
  fs::create_directories(out);
  const std::string actualPath = (out / (name + "-actual.png")).string();
  const std::string diffPath = (out / (name + "-diff.png")).string();
  EXPECT_TRUE(WritePng(actualPath, actual.data(), width, height, error)) << error;
  EXPECT_TRUE(WritePng(diffPath, diff.data(), width, height, error)) << error;
  ADD_FAILURE() << name << ": " << differing << " pixels differ from " << golden.string() << ", within (" << left << ","
                << top << ")-(" << right << "," << bottom << "); the first:" << first.str() << "\n  see " << actualPath
                << " and " << diffPath;
}

class ScreenGolden : public testing::TestWithParam<GoldenCase> {};

TEST_P(ScreenGolden, MatchesItsPng) {
  const GoldenCase& c = GetParam();
  TempFolder data;
  if (!c.scores.empty()) std::ofstream(data.path + "/scores.dat", std::ios::binary) << c.scores;
  std::string script = ExpandRepeats(c.script);
  Replay r = c.frame == 0 ? RunReplay(script, data.path) : RunReplayKeepingFrames(script, data.path);
  int width = r.width, height = r.height;
  const std::vector<std::uint8_t>* actual = &r.screen;
  if (c.frame != 0) {
    ASSERT_GE(static_cast<int>(r.shown.size()), -c.frame) << "the run presented too few frames";
    const Replay::Frame& f = r.shown[r.shown.size() + c.frame];
    width = f.width;
    height = f.height;
    actual = &f.pixels;
  }
  ExpectMatchesGolden(c.name, *actual, width, height, c.maskAddress ? AddressCells(r) : CellSpan{});
}

// Each whole glyph table as a chart of 16 x 16 characters (code 0xRC in row R, column C), white on
// black, every cell framed in dark grey and the chart drawn twice the size, to hold against the PC's.
std::vector<std::uint8_t> GlyphChart(const std::uint8_t* glyphs, int cellHeight, int& width, int& height) {
  constexpr int kScale = 2, kGap = 2;
  const int pitchX = 8 + kGap, pitchY = cellHeight + kGap;
  const int small = 16 * pitchX + kGap, smallHeight = 16 * pitchY + kGap;
  width = small * kScale;
  height = smallHeight * kScale;
  std::vector<std::uint8_t> chart(width * height, 8);
  for (int y = 0; y < smallHeight; ++y) {
    for (int x = 0; x < small; ++x) {
      int cx = x - kGap, cy = y - kGap;
      if (cx < 0 || cy < 0 || cx % pitchX >= 8 || cy % pitchY >= cellHeight) continue;
      int code = (cy / pitchY) * 16 + cx / pitchX;
      bool ink = glyphs[code * cellHeight + cy % pitchY] & (0x80 >> (cx % pitchX));
      for (int dy = 0; dy < kScale; ++dy)
        for (int dx = 0; dx < kScale; ++dx) chart[(y * kScale + dy) * width + x * kScale + dx] = ink ? 15 : 0;
    }
  }
  return chart;
}

TEST(GlyphCharts, MatchTheirPngs) {
  int width = 0, height = 0;
  std::vector<std::uint8_t> chart = GlyphChart(&kGlyphs8x16[0][0], 16, width, height);
  ExpectMatchesGolden("glyphs-8x16", chart, width, height);
  chart = GlyphChart(&kGlyphs8x8[0][0], 8, width, height);
  ExpectMatchesGolden("glyphs-8x8", chart, width, height);
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenGolden, testing::ValuesIn(kCases), [](const auto& info) {
  std::string name = info.param.name;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
});

}  // namespace
