// The glyph tables: a few glyphs pinned pixel for pixel, every code its own glyph, the box pieces and
// triangles as the PC draws them, the VGA look of the letters, and the title's dot.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "device/font.h"
#include "device/keys/codepage.h"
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

// A code as the messages name it: 0xCE '╬'.
std::string CodeName(int code) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", code);
  char32_t c = code >= 0x80 ? kCp437Upper[code - 0x80] : code > 0x20 && code < 0x7F ? char32_t(code) : 0;
  if (c == 0) return hex;
  std::string utf8;
  if (c < 0x80) {
    utf8 += static_cast<char>(c);
  } else if (c < 0x800) {
    utf8 += static_cast<char>(0xC0 | c >> 6);
    utf8 += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    utf8 += static_cast<char>(0xE0 | c >> 12);
    utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    utf8 += static_cast<char>(0x80 | (c & 0x3F));
  }
  return std::string(hex) + " '" + utf8 + "'";
}

const std::uint8_t* Rows(int height, int code) { return height == 16 ? kGlyphs8x16[code] : kGlyphs8x8[code]; }

bool Ink(int height, int code, int x, int y) { return Rows(height, code)[y] & (0x80 >> x); }

// Only NUL, the space and the no-break space are blank, and no two codes share a bitmap: a code whose
// glyph is another character's is a stand-in.
TEST(GlyphTables, EveryCodeHasABitmapOfItsOwn) {
  for (int height : {8, 16}) {
    std::map<std::vector<std::uint8_t>, int> first;
    for (int code = 0; code < 256; ++code) {
      std::vector<std::uint8_t> rows(Rows(height, code), Rows(height, code) + height);
      bool blank = std::all_of(rows.begin(), rows.end(), [](std::uint8_t row) { return row == 0; });
      bool meantBlank = code == 0x00 || code == 0x20 || code == 0xFF;
      EXPECT_EQ(blank, meantBlank) << "8x" << height << " " << CodeName(code) << (blank ? " is" : " is not")
                                   << " blank";
      if (blank) continue;
      auto [at, added] = first.emplace(rows, code);
      EXPECT_TRUE(added) << "8x" << height << ": " << CodeName(code) << " has the same bitmap as "
                         << CodeName(at->second);
    }
  }
}

// What a box piece's line is where it meets an edge of its cell: '-' nothing, 's' a single line,
// 'd' a double line.
struct BoxCase {
  unsigned char code;
  const char* edges;  // up, down, left, right
};

// clang-format off
const BoxCase kBoxCases[] = {
    {0xB3, "ss--"}, {0xB4, "sss-"}, {0xB5, "ssd-"}, {0xB6, "dds-"}, {0xB7, "-ds-"}, {0xB8, "-sd-"},
    {0xB9, "ddd-"}, {0xBA, "dd--"}, {0xBB, "-dd-"}, {0xBC, "d-d-"}, {0xBD, "d-s-"}, {0xBE, "s-d-"},
    {0xBF, "-ss-"}, {0xC0, "s--s"}, {0xC1, "s-ss"}, {0xC2, "-sss"}, {0xC3, "ss-s"}, {0xC4, "--ss"},
    {0xC5, "ssss"}, {0xC6, "ss-d"}, {0xC7, "dd-s"}, {0xC8, "d--d"}, {0xC9, "-d-d"}, {0xCA, "d-dd"},
    {0xCB, "-ddd"}, {0xCC, "dd-d"}, {0xCD, "--dd"}, {0xCE, "dddd"}, {0xCF, "s-dd"}, {0xD0, "d-ss"},
    {0xD1, "-sdd"}, {0xD2, "-dss"}, {0xD3, "d--s"}, {0xD4, "s--d"}, {0xD5, "-s-d"}, {0xD6, "-d-s"},
    {0xD7, "ddss"}, {0xD8, "ssdd"}, {0xD9, "s-s-"}, {0xDA, "-s-s"},
};
// clang-format on

// The pixels of one edge of a glyph: the top or bottom row left to right, the left or right column top
// to bottom, as '#' and '.'.
std::string Edge(int height, int code, int side) {
  std::string edge;
  if (side < 2) {
    for (int x = 0; x < 8; ++x) edge += Ink(height, code, x, side == 0 ? 0 : height - 1) ? '#' : '.';
  } else {
    for (int y = 0; y < height; ++y) edge += Ink(height, code, side == 2 ? 0 : 7, y) ? '#' : '.';
  }
  return edge;
}

int Strokes(const std::string& edge) {
  int strokes = 0;
  for (std::size_t i = 0; i < edge.size(); ++i) strokes += edge[i] == '#' && (i == 0 || edge[i - 1] == '.');
  return strokes;
}

// The lines themselves: a double line is two parallel strokes where the single one is one.
TEST(GlyphTables, DoubleLinesHaveTwoStrokes) {
  for (int height : {8, 16}) {
    SCOPED_TRACE(testing::Message() << "8x" << height);
    EXPECT_EQ(Strokes(Edge(height, 0xB3, 0)), 1) << "│ at its top";
    EXPECT_EQ(Strokes(Edge(height, 0xBA, 0)), 2) << "║ at its top";
    EXPECT_EQ(Strokes(Edge(height, 0xC4, 2)), 1) << "─ at its left";
    EXPECT_EQ(Strokes(Edge(height, 0xCD, 2)), 2) << "═ at its left";
  }
}

// Each box piece reaches the edges its lines go to with exactly the strokes of the plain line of
// that kind (│ ║ upwards and downwards, ─ ═ sideways), so it joins whatever piece is drawn beside it,
// and leaves the other edges empty.
TEST(GlyphTables, BoxPiecesMeetTheirNeighbours) {
  const char* sideName[] = {"top", "bottom", "left", "right"};
  for (int height : {8, 16}) {
    const std::string none(8, '.'), noneTall(height, '.');
    const std::string vertical[] = {Edge(height, 0xB3, 0), Edge(height, 0xBA, 0)};
    const std::string horizontal[] = {Edge(height, 0xC4, 2), Edge(height, 0xCD, 2)};
    ASSERT_NE(vertical[0], vertical[1]) << "8x" << height << ": ║ meets the top edge as │ does";
    ASSERT_NE(horizontal[0], horizontal[1]) << "8x" << height << ": ═ meets the left edge as ─ does";
    for (const BoxCase& c : kBoxCases) {
      for (int side = 0; side < 4; ++side) {
        char line = c.edges[side];
        std::string want = line == '-' ? (side < 2 ? none : noneTall)
                           : side < 2  ? vertical[line == 'd']
                                       : horizontal[line == 'd'];
        EXPECT_EQ(Edge(height, c.code, side), want)
            << "8x" << height << " " << CodeName(c.code) << " at its " << sideName[side] << " should show "
            << (line == '-'   ? "no line"
                : line == 's' ? "a single line"
                              : "a double line");
      }
    }
  }
}

// The four pointers are solid triangles, not arrows: along the way they point, each cross-section is
// one run of ink that never grows, from a base of at least five pixels down to the tip.
TEST(GlyphTables, TrianglesAreSolid) {
  struct Pointer {
    unsigned char code;
    const char* name;
    bool across;   // cross-sections are columns (pointing sideways) rather than rows
    bool reverse;  // walk from the right or the bottom edge
  };
  const Pointer pointers[] = {
      {0x10, "►", true, false}, {0x11, "◄", true, true}, {0x1E, "▲", false, true}, {0x1F, "▼", false, false}};
  for (int height : {8, 16}) {
    for (const Pointer& p : pointers) {
      SCOPED_TRACE(testing::Message() << "8x" << height << " " << p.name);
      int lines = p.across ? 8 : height, length = p.across ? height : 8;
      std::vector<int> sections;
      for (int i = 0; i < lines; ++i) {
        int line = p.reverse ? lines - 1 - i : i;
        std::string section;
        for (int j = 0; j < length; ++j)
          section += (p.across ? Ink(height, p.code, line, j) : Ink(height, p.code, j, line)) ? '#' : '.';
        if (section.find('#') == std::string::npos) continue;
        EXPECT_EQ(Strokes(section), 1) << "a cross-section with a gap: " << section;
        sections.push_back(static_cast<int>(std::count(section.begin(), section.end(), '#')));
      }
      ASSERT_FALSE(sections.empty());
      EXPECT_GE(sections.front(), 5) << "the base is narrow";
      for (std::size_t i = 1; i < sections.size(); ++i)
        EXPECT_LE(sections[i], sections[i - 1]) << "it widens again towards the tip (a shaft and a head)";
    }
  }
}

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
