// The glyph tables: a few glyphs pinned pixel for pixel, the VGA look of the letters, and the title's dot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/font.h"
#include "tests/support/replay.h"

namespace {

// One glyph as text, '#' for ink, top row first.
std::vector<std::string> Picture(const std::uint8_t* rows, int height) {
  std::vector<std::string> picture;
  for (int y = 0; y < height; ++y) {
    std::string row;
    for (int x = 0; x < 8; ++x) row += (rows[y] & (0x80 >> x)) ? '#' : '.';
    picture.push_back(row);
  }
  return picture;
}

std::vector<std::string> Glyph(int height, unsigned char c) {
  return Picture(height == 16 ? kGlyphs8x16[c] : kGlyphs8x8[c], height);
}

struct GlyphCase {
  const char* name;
  int height;
  unsigned char code;
  std::vector<std::string> picture;
};

void PrintTo(const GlyphCase& c, std::ostream* out) { *out << c.name; }

const GlyphCase kGlyphCases[] = {
    {"Dot8", 8, '.', {"........", "........", "........", "........", "........", "...##...", "...##...", "........"}},
    {"V8", 8, 'V', {"##...##.", "##...##.", "##...##.", "##...##.", "##...##.", ".##.##..", "..###...", "........"}},
    {"A8", 8, 'A', {"..###...", ".##.##..", "##...##.", "#######.", "##...##.", "##...##.", "##...##.", "........"}},
    {"HorizontalLine8",
     8,
     0xC4,
     {"........", "........", "........", "........", "########", "........", "........", "........"}},
    {"A16",
     16,
     'A',
     {"........", "........", "...#....", "..###...", ".##.##..", "##...##.", "##...##.", "#######.", "##...##.",
      "##...##.", "##...##.", "##...##.", "........", "........", "........", "........"}},
    {"Dot16",
     16,
     '.',
     {"........", "........", "........", "........", "........", "........", "........", "........", "........",
      "........", "...##...", "...##...", "........", "........", "........", "........"}},
    {"FullBlock16",
     16,
     0xDB,
     {"########", "########", "########", "########", "########", "########", "########", "########", "########",
      "########", "########", "########", "########", "########", "########", "########"}},
    {"Blank16", 16, 0x00, std::vector<std::string>(16, "........")},
};

class GlyphTest : public testing::TestWithParam<GlyphCase> {};

TEST_P(GlyphTest, PixelForPixel) {
  const GlyphCase& c = GetParam();
  EXPECT_EQ(Glyph(c.height, c.code), c.picture);
}

INSTANTIATE_TEST_SUITE_P(Glyphs, GlyphTest, testing::ValuesIn(kGlyphCases),
                         [](const testing::TestParamInfo<GlyphCase>& info) { return std::string(info.param.name); });

// The look of VGA text: letters reach across seven of the cell's eight columns, and most rows of a
// letter have strokes two pixels wide rather than one.
TEST(GlyphLook, LettersUseTheCellWidthWithHeavyVerticals) {
  for (int height : {8, 16}) {
    SCOPED_TRACE(testing::Message() << "8x" << height);
    std::uint8_t columns = 0;
    for (unsigned char c = 'A'; c <= 'Z'; ++c)
      for (int y = 0; y < height; ++y) columns |= height == 16 ? kGlyphs8x16[c][y] : kGlyphs8x8[c][y];
    EXPECT_GE(__builtin_popcount(columns), 7) << "the capitals leave more than one column of the cell unused";
    for (const char* letters : {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz"}) {
      for (const char* c = letters; *c; ++c) {
        int inked = 0, heavy = 0;
        for (const std::string& row : Glyph(height, static_cast<unsigned char>(*c))) {
          if (row.find('#') == std::string::npos) continue;
          ++inked;
          if (row.find("##") != std::string::npos) ++heavy;
        }
        EXPECT_GE(2 * heavy, inked) << "'" << *c << "' is drawn with one-pixel strokes";
      }
    }
  }
}

// The title's "Version 1.0" shows a dot, not another sign, in its 8 x 8 cell (row 21, column 24).
TEST(GlyphLook, TitleVersionHasARealDot) {
  Replay r = RunReplay("");
  ASSERT_EQ(r.mode, 7);
  std::vector<std::string> cell;
  for (int y = 0; y < 8; ++y) {
    std::string row;
    for (int x = 0; x < 8; ++x) row += r.Pixel(23 * 8 + x, 20 * 8 + y) == 15 ? '#' : '.';
    cell.push_back(row);
  }
  EXPECT_EQ(cell, Glyph(8, '.'));
  EXPECT_EQ(cell, (std::vector<std::string>{"........", "........", "........", "........", "........", "...##...",
                                            "...##...", "........"}));
}

}  // namespace
