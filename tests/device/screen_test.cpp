// Pixels, lines, circles, fills, images and text cells on the screen buffer.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/screen.h"
#include "device/random.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "device/failure.h"
#include "device/font.h"
#include "device/input.h"

namespace {

using Points = std::vector<std::pair<int, int>>;

// Every pixel of `colour`, in x then y order.
Points Lit(int colour) {
  Points points;
  // With x as the outer loop the result is sorted by x and then by y, whatever order the pixels
  // were drawn in. Vector comparison is order-sensitive, so the expected lists in the tables below
  // must be sorted the same way.
  for (int x = 0; x < ScreenWidth(); ++x)
    for (int y = 0; y < ScreenHeight(); ++y)
      if (PixelAt(x, y) == colour) points.emplace_back(x, y);
  return points;
}

// The two pointers select the iterator-range constructor, so this is a copy that later drawing
// cannot change. Its length follows the current mode: 307200 bytes in mode 12 and 64000 in mode 7.
std::vector<std::uint8_t> Snapshot() { return {ScreenPixels(), ScreenPixels() + ScreenWidth() * ScreenHeight()}; }

// The text cell holds the glyph of `c`, white on black.
bool CellShows(int row, int column, unsigned char c) {
  // Mode 7 has 200 / 8 = 25 text rows and mode 12 has 480 / 16 = 30. The height also picks the
  // matching glyph table.
  int cellHeight = ScreenMode() == 7 ? 8 : 16;
  for (int y = 0; y < cellHeight; ++y) {
    std::uint8_t bits = cellHeight == 16 ? kGlyphs8x16[c][y] : kGlyphs8x8[c][y];
    for (int x = 0; x < 8; ++x) {
      // The top bit of a glyph byte is the leftmost pixel. A clear bit must show 0, so leftovers
      // of an earlier picture inside the cell fail the check too.
      int want = (bits & (0x80 >> x)) ? 15 : 0;
      // Rows and columns count from 1: in mode 12 the cell at row 2, column 3 starts at pixel (16,
      // 16).
      if (PixelAt((column - 1) * 8 + x, (row - 1) * cellHeight + y) != want) return false;
    }
  }
  return true;
}

class Screen : public ::testing::Test {
 protected:
  // The screen and the input are global to the process, so they are reset before the tests of this
  // fixture and of those derived from it. Tests that need mode 7 switch to it themselves.
  void SetUp() override {
    ResetScreen();
    ResetInput();
    SetScreenMode(12);
  }
};

void ExpectIllegal(void (*operation)()) {
  try {
    operation();
    // Reached when the operation returns normally. An exception of another type is not caught here
    // and fails the test through the framework.
    ADD_FAILURE() << "no failure raised";
  } catch (const RunFailure& failure) {
    EXPECT_EQ(failure.message, "Illegal function call");
  }
}

struct LineCase {
  const char* name;
  int x1, y1, x2, y2;
  Points pixels;
};

// The pixels follow from counting along the longer axis, starting at the end with the smaller x,
// and taking floor(n * short / long + 3/4) as the step on the other axis. For WalkerLeftArm (5
// across, 3 down), n = 1 to 5 gives 1.35, 1.95, 2.55, 3.15 and 3.75, so y moves by 1, 1, 2, 3, 3.
// The swapped entries expect the same pixels, so the order of the end points must not matter. The
// clipped entries lose their outside pixels without raising a failure.
const LineCase kLines[] = {
    {"WalkerLeftArm", 10, 13, 15, 16, {{10, 13}, {11, 14}, {12, 14}, {13, 15}, {14, 16}, {15, 16}}},
    {"WalkerLeftArmSwapped", 15, 16, 10, 13, {{10, 13}, {11, 14}, {12, 14}, {13, 15}, {14, 16}, {15, 16}}},
    // The 3/4 bias steps up already at n = 1 where halfway rounding would not.
    {"ShallowBias", 10, 10, 14, 11, {{10, 10}, {11, 11}, {12, 11}, {13, 11}, {14, 11}}},
    {"Steep", 5, 5, 7, 10, {{5, 5}, {6, 6}, {6, 7}, {6, 8}, {7, 9}, {7, 10}}},
    {"SteepSwapped", 7, 10, 5, 5, {{5, 5}, {6, 6}, {6, 7}, {6, 8}, {7, 9}, {7, 10}}},
    {"NegativeSlope", 10, 20, 15, 17, {{10, 20}, {11, 19}, {12, 19}, {13, 18}, {14, 17}, {15, 17}}},
    {"NegativeSlopeSwapped", 15, 17, 10, 20, {{10, 20}, {11, 19}, {12, 19}, {13, 18}, {14, 17}, {15, 17}}},
    {"SteepNegative", 18, 30, 20, 25, {{18, 30}, {19, 27}, {19, 28}, {19, 29}, {20, 25}, {20, 26}}},
    {"SinglePoint", 7, 7, 7, 7, {{7, 7}}},
    {"Horizontal", 6, 4, 3, 4, {{3, 4}, {4, 4}, {5, 4}, {6, 4}}},
    {"Vertical", 3, 6, 3, 4, {{3, 4}, {3, 5}, {3, 6}}},
    {"Diagonal", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
    {"ClippedAtLeft", -2, 0, 2, 0, {{0, 0}, {1, 0}, {2, 0}}},
    {"ClippedAtRight", 637, 479, 642, 479, {{637, 479}, {638, 479}, {639, 479}}},
};

// Deriving from Screen gives each table entry its own reset screen, so the colour searched for
// comes from that entry's drawing alone.
class Line : public Screen, public ::testing::WithParamInterface<LineCase> {};

TEST_P(Line, DrawsExactlyTheRulesPixels) {
  const LineCase& c = GetParam();
  DrawLine(c.x1, c.y1, c.x2, c.y2, 14);
  EXPECT_EQ(Lit(14), c.pixels);
}

// The entry's name becomes part of the test name, so names in the table must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Screen, Line, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Screen, BoxesIncludeTheirCorners) {
  // The x corners are given in reverse. The 3 by 3 outline has 8 pixels, and the centre (11, 12)
  // must stay unlit.
  DrawBox(12, 11, 10, 13, 3);
  EXPECT_EQ(Lit(3), (Points{{10, 11}, {10, 12}, {10, 13}, {11, 11}, {11, 13}, {12, 11}, {12, 12}, {12, 13}}));
  // Both coordinates are reversed here, and the filled 3 by 3 square has 9 pixels.
  FillBox(22, 23, 20, 21, 5);
  EXPECT_EQ(Lit(5).size(), 9u);
  EXPECT_EQ(PixelAt(20, 21), 5);
  EXPECT_EQ(PixelAt(22, 23), 5);
}

struct CircleCase {
  const char* name;
  int mode, radius;
  Points pixels;
};

// clang-format off
const CircleCase kCircles[] = {
    {"Radius0", 12, 0, {{20, 20}}},
    {"Radius3", 12, 3, {{17, 19}, {17, 20}, {17, 21}, {18, 18}, {18, 22}, {19, 17}, {19, 23}, {20, 17},
                        {20, 23}, {21, 17}, {21, 23}, {22, 18}, {22, 22}, {23, 19}, {23, 20}, {23, 21}}},
    {"Radius5", 12, 5, {{15, 18}, {15, 19}, {15, 20}, {15, 21}, {15, 22}, {16, 17}, {16, 23},
                        {17, 16}, {17, 24}, {18, 15}, {18, 25}, {19, 15}, {19, 25}, {20, 15},
                        {20, 25}, {21, 15}, {21, 25}, {22, 15}, {22, 25}, {23, 16}, {23, 24},
                        {24, 17}, {24, 23}, {25, 18}, {25, 19}, {25, 20}, {25, 21}, {25, 22}}},
    // Mode 7 squeezes every vertical offset v to floor((213v + 128) / 256).
    {"Radius5Mode7", 7, 5, {{15, 18}, {15, 19}, {15, 20}, {15, 21}, {15, 22}, {16, 18}, {16, 22},
                            {17, 17}, {17, 23}, {18, 16}, {18, 24}, {19, 16}, {19, 24}, {20, 16},
                            {20, 24}, {21, 16}, {21, 24}, {22, 16}, {22, 24}, {23, 17}, {23, 23},
                            {24, 18}, {24, 22}, {25, 18}, {25, 19}, {25, 20}, {25, 21}, {25, 22}}},
};
// clang-format on

class Circle : public Screen, public ::testing::WithParamInterface<CircleCase> {};

// In mode 7 the squeeze turns offsets 5, 4, 3, 2, 1 into 4, 3, 2, 2, 1. Offsets 2 and 3 fall on
// the same row, for example (213 * 3 + 128) / 256 = 2.99 gives 2, which is why columns 15 and 16
// both end at rows 18 and 22 in Radius5Mode7.
TEST_P(Circle, FollowsTheMidpointRule) {
  const CircleCase& c = GetParam();
  SetScreenMode(c.mode);
  DrawCircle(20, 20, c.radius, 6);
  EXPECT_EQ(Lit(6), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(Screen, Circle, ::testing::ValuesIn(kCircles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Screen, Mode7ScalesUpwardOffsetsWithAFloor) {
  // floor((213 * -128 + 128) / 256) is -106, while the downward offset is 107.
  SetScreenMode(7);
  // The top lands on 110 - 106 = 4. Truncation and floor agree here because the division is exact,
  // so the row above is checked as well to pin the offset.
  DrawCircle(160, 110, 128, 9);
  EXPECT_EQ(PixelAt(160, 4), 9);
  EXPECT_EQ(PixelAt(160, 3), 0);
  ClearScreen();
  // The bottom lands on 92 + 107 = 199, the last row of mode 7. Clearing keeps the mode, so the
  // squeeze still applies.
  DrawCircle(160, 92, 128, 9);
  EXPECT_EQ(PixelAt(160, 199), 9);
}

TEST_F(Screen, FloodFillStopsOnlyAtItsOwnColour) {
  // A triangle whose long side is diagonal: horizontal and vertical steps cannot slip through it.
  DrawLine(30, 30, 40, 40, 5);
  DrawLine(30, 30, 40, 30, 5);
  DrawLine(40, 30, 40, 40, 5);
  // The point and the short line lie inside the triangle in other colours. The fill has to paint
  // over them rather than treat them as borders.
  PlotPoint(37, 32, 7);
  DrawLine(36, 33, 38, 33, 2);
  FloodFill(38, 32, 5);
  for (int y = 30; y <= 40; ++y)
    for (int x = 30; x <= 40; ++x) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      // The triangle with corners (30, 30), (40, 30) and (40, 40) covers the cells with x >= y. So
      // (37, 32), which held colour 7, must now be 5, while (32, 37) must still be 0.
      EXPECT_EQ(PixelAt(x, y), x >= y ? 5 : 0);
    }
  // One point on either side of the tested square shows that the fill did not leak out.
  EXPECT_EQ(PixelAt(29, 35), 0);
  EXPECT_EQ(PixelAt(41, 35), 0);
}

TEST_F(Screen, FloodFillRunsThroughBordersOfOtherColours) {
  DrawBox(10, 10, 20, 20, 2);
  PlotPoint(15, 15, 9);
  // The start is inside a closed box of colour 2, but that is no border for a fill in colour 4, so
  // the box, the point and the whole screen end up in colour 4.
  FloodFill(15, 14, 4);
  EXPECT_EQ(Lit(4).size(), static_cast<std::size_t>(640 * 480));
}

TEST_F(Screen, FloodFillOnItsOwnColourChangesNothing) {
  FillBox(0, 0, 639, 479, 3);
  DrawBox(10, 10, 20, 20, 0);
  auto before = Snapshot();
  // The start pixel already has the fill colour and so counts as border. The black outline of the
  // box must survive.
  FloodFill(5, 5, 3);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(Screen, XorTwiceRestoresTheScreen) {
  DrawStarField(4000, 639, 479);
  ImageStore image;
  CaptureImage(200, 100, 230, 130, image);
  auto before = Snapshot();
  // The image is 31 by 31, so (609, 449) is the furthest legal position: 609 + 30 = 639 and 449 +
  // 30 = 479. (215, 110) overlaps the area the image was captured from, and x = 3 is not a
  // multiple of 8.
  for (auto [x, y] : {std::pair{0, 0}, {609, 449}, {215, 110}, {3, 200}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    PutImageXor(static_cast<float>(x), static_cast<float>(y), image);
    // Without this check a put that draws nothing would pass the restore check below.
    EXPECT_NE(Snapshot(), before);
    PutImageXor(static_cast<float>(x), static_cast<float>(y), image);
    EXPECT_EQ(Snapshot(), before);
  }
}

TEST_F(Screen, XorOnItsOwnPictureGivesBlackAndOnBlackGivesThePicture) {
  DrawStarField(4000, 639, 479);
  ImageStore image;
  CaptureImage(230, 130, 200, 100, image);  // corners in either order
  // Saved row by row, unlike the column order of Lit. The comparison loop further down must walk y
  // outside and x inside to keep its index in step.
  std::vector<std::uint8_t> picture;
  for (int y = 100; y <= 130; ++y)
    for (int x = 200; x <= 230; ++x) picture.push_back(PixelAt(x, y));
  // A value XORed with itself is 0, so putting the image back where it was captured must blank the
  // whole square.
  PutImageXor(200, 100, image);
  for (int y = 100; y <= 130; ++y)
    for (int x = 200; x <= 230; ++x) EXPECT_EQ(PixelAt(x, y), 0) << x << "," << y;
  // The black square covers the target, x 5 to 35 and y 6 to 36, and the pixels just beyond it.
  // XOR with 0 gives the image's own colours, and the checks at x = 36 and y = 37 show that it is
  // not drawn one pixel too large.
  FillBox(0, 0, 40, 40, 0);
  PutImageXor(5, 6, image);
  std::size_t i = 0;
  for (int y = 6; y <= 36; ++y)
    for (int x = 5; x <= 35; ++x) EXPECT_EQ(PixelAt(x, y), picture[i++]) << x << "," << y;
  EXPECT_EQ(PixelAt(36, 6), 0);
  EXPECT_EQ(PixelAt(5, 37), 0);
}

// Two images of one size placed in turn: the second shows its own colours, not the first one's.
TEST_F(Screen, XorOfAnotherImageOfTheSameSizeShowsThatImage) {
  FillBox(0, 0, 9, 9, 4);
  FillBox(20, 0, 29, 9, 2);
  ImageStore red, green;
  CaptureImage(0, 0, 9, 9, red);
  CaptureImage(20, 0, 29, 9, green);
  // Both squares must be gone before the puts, or their 100 pixels would be added to the counts.
  // If the second put reused the first image's colours, colour 4 would count 200 and colour 2
  // none.
  ClearScreen();
  PutImageXor(100, 100, red);
  PutImageXor(200, 100, green);
  EXPECT_EQ(Lit(4).size(), 100u) << "red pixels, from the first image at 100,100 only";
  EXPECT_EQ(Lit(2).size(), 100u) << "green pixels, from the second image at 200,100 only";
  EXPECT_EQ(PixelAt(205, 105), 2);
}

TEST_F(Screen, XorPositionsRoundHalvesToEven) {
  FillBox(0, 0, 0, 0, 15);
  ImageStore dot;
  CaptureImage(0, 0, 0, 0, dot);
  ClearScreen();
  // 2.5 goes down to 2 and 3.5 goes up to 4, the even neighbour in both cases. A one-pixel image
  // makes the position directly visible.
  PutImageXor(2.5f, 3.5f, dot);
  EXPECT_EQ(Lit(15), (Points{{2, 4}}));
}

struct IllegalCase {
  const char* name;
  void (*operation)();
};

// The operations below are plain function pointers, so their lambdas cannot capture anything and
// share this image at namespace scope. A case that puts it captures it first.
ImageStore walker;

// The capture is 31 by 31 and legal in both modes, as LimitsThatAreStillLegal shows, so in the put
// cases the failure has to come from the put.
void CaptureWalker() {
  FillBox(0, 0, 30, 30, 15);
  CaptureImage(0, 0, 30, 30, walker);
}

const IllegalCase kIllegal[] = {
    {"XorPastRightEdge",
     [] {
       CaptureWalker();
       // 610 + 30 = 640 is one past the last column, 639. The other edge cases also miss by a
       // single pixel: 450 + 30 = 480, 290 + 30 = 320 and 170 + 30 = 200.
       PutImageXor(610, 0, walker);
     }},
    {"XorPastBottomEdge",
     [] {
       CaptureWalker();
       PutImageXor(0, 450, walker);
     }},
    {"XorPastRightEdgeMode7",
     [] {
       SetScreenMode(7);
       CaptureWalker();
       PutImageXor(290, 0, walker);
     }},
    {"XorPastBottomEdgeMode7",
     [] {
       SetScreenMode(7);
       CaptureWalker();
       PutImageXor(0, 170, walker);
     }},
    {"CaptureTooLarge", [] { CaptureImage(0, 0, 63, 112, walker); }},  // 4 + 4 * 8 * 113 > 3604
    {"CaptureOffTheScreen", [] { CaptureImage(620, 0, 640, 10, walker); }},
    {"CursorRow0", [] { LocateText(0, 1); }},
    {"CursorRow31", [] { LocateText(31, 1); }},
    {"CursorColumn81", [] { LocateText(1, 81); }},
    {"CursorRow26Mode7",
     [] {
       SetScreenMode(7);
       LocateText(26, 1);
     }},
    {"CursorColumn41Mode7",
     [] {
       SetScreenMode(7);
       LocateText(1, 41);
     }},
    {"NegativeRadius", [] { DrawCircle(100, 100, -1, 15); }},
    {"UnknownMode", [] { SetScreenMode(3); }},
};

class Illegal : public Screen, public ::testing::WithParamInterface<IllegalCase> {};

TEST_P(Illegal, EndsTheRun) { ExpectIllegal(GetParam().operation); }

INSTANTIATE_TEST_SUITE_P(Screen, Illegal, ::testing::ValuesIn(kIllegal),
                         [](const auto& info) { return std::string(info.param.name); });

// There are no assertions because a raised failure already ends the test. The calls are the
// nearest accepted neighbours of entries in kIllegal, so the two together fix where the limits
// lie. Keep them in step when a limit changes.
TEST_F(Screen, LimitsThatAreStillLegal) {
  CaptureWalker();
  PutImageXor(609, 449, walker);
  // 64 by 112 pixels need 4 + 4 * 8 * 112 = 3588 bytes. One more row would need 3620, which is
  // over the limit of 3604.
  CaptureImage(0, 0, 63, 111, walker);  // exactly 3588 bytes
  LocateText(30, 80);
  SetScreenMode(7);
  LocateText(25, 40);
  FillBox(0, 0, 30, 30, 15);
  CaptureImage(0, 0, 30, 30, walker);
  PutImageXor(289, 169, walker);
  DrawCircle(100, 100, 0, 15);
}

struct RoundCase {
  float x, y;
  Points pixels;
};

TEST_F(Screen, PlotPointRoundsHalvesToEven) {
  // Rounding comes before clipping: -0.5 becomes 0 and is drawn, -0.6 becomes -1 and is dropped,
  // 638.5 becomes 638, and 639.5 becomes 640 and is dropped. 3e9 does not fit in a 32-bit int, so
  // these entries require that huge values are dropped too, not wrapped onto the screen. An empty
  // list means no pixel and no failure.
  const RoundCase cases[] = {
      {0.5f, 0, {{0, 0}}},    {1.5f, 0, {{2, 0}}},  {2.5f, 0, {{2, 0}}},     {2.4999f, 0, {{2, 0}}},
      {3.5f, 1.5f, {{4, 2}}}, {-0.5f, 0, {{0, 0}}}, {-0.6f, 0, {}},          {638.5f, 0, {{638, 0}}},
      {639.5f, 0, {}},        {5, 479.5f, {}},      {5, 478.5f, {{5, 478}}}, {100.51f, 7, {{101, 7}}},
      {3e9f, 0, {}},          {0, -3e9f, {}},
  };
  for (const RoundCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    ClearScreen();
    PlotPoint(c.x, c.y, 11);
    EXPECT_EQ(Lit(11), c.pixels);
  }
}

TEST_F(Screen, ModeSwitchBlanksOnlyOnANewMode) {
  FillBox(0, 0, 639, 479, 4);
  LocateText(5, 5);
  // Mode 12 is already set by SetUp, so this call must leave both the pixels and the cursor alone.
  SetScreenMode(12);
  EXPECT_EQ(PixelAt(300, 300), 4);
  EXPECT_EQ(CursorRow(), 5);
  SetScreenMode(7);
  EXPECT_EQ(ScreenWidth(), 320);
  EXPECT_EQ(ScreenHeight(), 200);
  EXPECT_EQ(Lit(0).size(), static_cast<std::size_t>(320 * 200));
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(CursorColumn(), 1);
  FillBox(0, 0, 319, 199, 4);
  LocateText(5, 5);
  // Clearing blanks the pixels and sends the cursor home but stays in mode 7, unlike a reset.
  ClearScreen();
  EXPECT_EQ(ScreenMode(), 7);
  EXPECT_EQ(Lit(0).size(), static_cast<std::size_t>(320 * 200));
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(CursorColumn(), 1);
}

TEST_F(Screen, CharactersReplaceTheirCells) {
  for (int mode : {12, 7}) {
    SCOPED_TRACE(mode);
    SetScreenMode(mode);
    // A coloured background shows that a character replaces its whole cell, including the black
    // part, and that the space paints black rather than skipping the cell.
    FillBox(0, 0, ScreenWidth() - 1, ScreenHeight() - 1, 9);
    LocateText(2, 3);
    // From column 3 the two cells cover x 16 to 31, hence the neighbours probed at 15 and 32. The
    // cursor ends at column 3 + 2 = 5.
    PrintText("A ");
    EXPECT_TRUE(CellShows(2, 3, 'A'));
    EXPECT_TRUE(CellShows(2, 4, ' '));
    int cellHeight = mode == 7 ? 8 : 16;
    EXPECT_EQ(PixelAt(15, cellHeight), 9);      // the cell to the left
    EXPECT_EQ(PixelAt(32, cellHeight), 9);      // the cell to the right
    EXPECT_EQ(PixelAt(16, cellHeight - 1), 9);  // the row above
    EXPECT_EQ(PixelAt(16, 2 * cellHeight), 9);  // the row below
    EXPECT_EQ(CursorColumn(), 5);
    SetScreenMode(mode == 7 ? 12 : 7);
  }
}

struct TextCase {
  const char* name;
  int row, column;
  int length;                                      // of a text of letters a, b, c, ...
  bool line;                                       // PrintLine rather than PrintText
  int firstRow, firstColumn, lastRow, lastColumn;  // where the first and the last letter land
  int cursorRow, cursorColumn;
};

// A text fits when column + length - 1 is at most 80. Four letters from column 77 end at 80 and
// leave the cursor at 81; from column 78 they would end at 81, so the text starts on the next row.
// Ninety letters from column 50 move to row 4 first, fill its 80 columns and put the last 10 on
// row 5, leaving the cursor at column 11.
const TextCase kTexts[] = {
    {"Fits", 3, 10, 5, false, 3, 10, 3, 14, 3, 15},
    {"FitsExactlyLeavesCursorPastTheEnd", 3, 77, 4, false, 3, 77, 3, 80, 3, 81},
    {"ExactlyFullRowThenLineEndGivesNoBlankRow", 3, 1, 80, true, 3, 1, 3, 80, 4, 1},
    {"DoesNotFitStartsOnTheNextRow", 3, 78, 4, false, 4, 1, 4, 4, 4, 5},
    {"TooLongFromColumn1Wraps", 3, 1, 85, false, 3, 1, 4, 5, 4, 6},
    {"TooLongElsewhereMovesThenWraps", 3, 50, 90, false, 4, 1, 5, 10, 5, 11},
    {"LineEndMovesToColumn1", 3, 10, 3, true, 3, 10, 3, 12, 4, 1},
};

class Text : public Screen, public ::testing::WithParamInterface<TextCase> {};

TEST_P(Text, WrapsAndFitsByTheRowsEnd) {
  const TextCase& c = GetParam();
  std::string text;
  // The letters repeat after z, so the letter at index 84 of the 85-letter text is 84 % 26 = 6, a
  // g.
  for (int i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
  LocateText(c.row, c.column);
  if (c.line)
    PrintLine(text);
  else
    PrintText(text);
  EXPECT_TRUE(CellShows(c.firstRow, c.firstColumn, 'a'));
  EXPECT_TRUE(CellShows(c.lastRow, c.lastColumn, text.back()));
  EXPECT_EQ(CursorRow(), c.cursorRow);
  EXPECT_EQ(CursorColumn(), c.cursorColumn);
}

INSTANTIATE_TEST_SUITE_P(Screen, Text, ::testing::ValuesIn(kTexts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Screen, TheNextCharacterAfterAFullRowWraps) {
  LocateText(3, 77);
  PrintText("abcd");
  // The first text left the cursor at column 81 of row 3. The wrap happens when this character
  // arrives, so it is drawn at (4, 1).
  PrintText("e");
  EXPECT_TRUE(CellShows(4, 1, 'e'));
  EXPECT_EQ(CursorRow(), 4);
  EXPECT_EQ(CursorColumn(), 2);
}

struct ScrollCase {
  int mode, lastRow;
};

class Scroll : public Screen, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(Scroll, LineEndOnTheWindowsBottomScrollsTheWindowOnly) {
  // The scrolling window is rows 1 to bottom. The last row of the screen lies outside it and must
  // keep its text.
  const int mode = GetParam().mode, last = GetParam().lastRow, bottom = last - 1;
  SetScreenMode(mode);
  LocateText(1, 1);
  PrintText("X");
  LocateText(2, 1);
  PrintText("Y");
  LocateText(last, 1);
  PrintText("Z");
  LocateText(bottom, 1);
  // W is written on the window's bottom row and the line end then scrolls by one: X leaves the
  // screen, Y moves from row 2 to row 1 and W ends on bottom - 1.
  PrintLine("W");
  EXPECT_EQ(CursorRow(), bottom);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_TRUE(CellShows(1, 1, 'Y'));
  EXPECT_TRUE(CellShows(bottom - 1, 1, 'W'));
  EXPECT_TRUE(CellShows(bottom, 1, ' '));
  EXPECT_TRUE(CellShows(last, 1, 'Z'));

  // From the last row the line end also lands on the window's bottom row, and the last row stays.
  LocateText(last, 2);
  // This line end scrolls the window once more, which takes W to bottom - 2.
  PrintLine("Q");
  EXPECT_EQ(CursorRow(), bottom);
  EXPECT_TRUE(CellShows(last, 2, 'Q'));
  EXPECT_TRUE(CellShows(last, 1, 'Z'));
  EXPECT_TRUE(CellShows(bottom - 2, 1, 'W'));

  // Pixel operations after a scroll see the screen as it shows.
  PlotPoint(0, 0, 9);
  EXPECT_EQ(PixelAt(0, 0), 9);
  PlotPoint(0, 0, 0);
  EXPECT_TRUE(CellShows(bottom - 2, 1, 'W'));
  LocateText(1, 1);
  PrintText("V");
  EXPECT_TRUE(CellShows(1, 1, 'V'));
}

TEST_P(Scroll, AWholeWindowOfLinesKeepsOnlyTheLastOnes) {
  const int last = GetParam().lastRow, bottom = last - 1;
  SetScreenMode(GetParam().mode);
  for (int i = 0; i < 3 * bottom + 5; ++i) PrintLine(std::string(1, static_cast<char>('A' + i % 26)));
  // The last line written sits just above the blank bottom row.
  int lastIndex = 3 * bottom + 4;
  EXPECT_TRUE(CellShows(bottom - 1, 1, static_cast<unsigned char>('A' + lastIndex % 26)));
  EXPECT_TRUE(CellShows(1, 1, static_cast<unsigned char>('A' + (lastIndex - bottom + 2) % 26)));
  EXPECT_TRUE(CellShows(bottom, 1, ' '));
}

INSTANTIATE_TEST_SUITE_P(Screen, Scroll, ::testing::Values(ScrollCase{12, 30}, ScrollCase{7, 25}),
                         [](const auto& info) { return "Mode" + std::to_string(info.param.mode); });

struct StarCase {
  int mode, xRange, yRange;
  std::uint32_t state;
};

class StarField : public Screen, public ::testing::WithParamInterface<StarCase> {};

TEST_P(StarField, EqualsPointByPointDrawing) {
  const StarCase c = GetParam();
  SetScreenMode(c.mode);
  SetRandomState(c.state);
  for (int i = 0; i < 3000; ++i) {
    // Separate statements fix the order of the draws as x, y, colour. As arguments of one call
    // their order would be unspecified and the reference picture could differ between compilers.
    int x = PickRandom(c.xRange) + 1;
    int y = PickRandom(c.yRange) + 1;
    PlotPoint(static_cast<float>(x), static_cast<float>(y), PickRandom(15) + 1);
  }
  auto expected = Snapshot();
  std::uint32_t after = RandomState();
  ClearScreen();
  SetRandomState(c.state);
  DrawStarField(3000, c.xRange, c.yRange);
  // Equal pictures are not enough: the random state must match as well, because later picks
  // continue from it. Points outside the screen therefore still have to use up their draws.
  EXPECT_EQ(RandomState(), after);
  EXPECT_EQ(Snapshot(), expected);
}

// The range 1000 by 900 exceeds the screen, so points can fall outside it. The ranges 1 and 0 pile
// the stars onto very few pixels, where the order of overwriting decides the colour.
INSTANTIATE_TEST_SUITE_P(Screen, StarField,
                         ::testing::Values(StarCase{7, 319, 199, 327680}, StarCase{12, 639, 479, 11837123},
                                           StarCase{12, 639, 479, 0xFFFFFF}, StarCase{12, 1000, 900, 12345},
                                           StarCase{7, 1, 1, 0}, StarCase{12, 0, 0, 77}),
                         [](const auto& info) {
                           const StarCase& c = info.param;
                           return "Mode" + std::to_string(c.mode) + "Range" + std::to_string(c.xRange) + "x" +
                                  std::to_string(c.yRange) + "State" + std::to_string(c.state);
                         });

TEST(NumberFormat, SignDigitsAndOneSpace) {
  // A number that is not negative gets a space in the place of the sign. -32768 is included
  // because its positive counterpart does not fit in 16 bits.
  const std::pair<std::int16_t, const char*> cases[] = {
      {0, " 0 "}, {100, " 100 "}, {-5, "-5 "}, {32767, " 32767 "}, {-32768, "-32768 "}, {7, " 7 "},
  };
  for (auto [n, text] : cases) EXPECT_EQ(FormatNumber(n), text);
}

// The hook's lambda captures nothing, so it records here. The test clears the list before it
// installs the hook.
std::vector<std::string> written;

TEST_F(Screen, PrintNumberLineWritesTheNumberThenEndsTheLine) {
  written.clear();
  SetTextWriteHook([](int row, int column, std::string_view text) {
    written.push_back(std::to_string(row) + "," + std::to_string(column) + ":" + std::string(text));
  });
  // SCORE covers columns 68 to 72, and the seven characters of the number, its trailing space
  // included, cover 73 to 79. They fit, so the minus sign is at 73 and the 8 at 78.
  LocateText(4, 68);
  PrintText("SCORE");
  PrintNumberLine(-32768);
  EXPECT_TRUE(CellShows(4, 73, '-'));
  EXPECT_TRUE(CellShows(4, 78, '8'));
  EXPECT_EQ(CursorRow(), 5);
  EXPECT_EQ(CursorColumn(), 1);
  // Seven characters from column 75 do not fit: the number starts on the next row.
  LocateText(7, 70);
  PrintText("SCORE");
  PrintNumberLine(-32768);
  // The hook outlives the test unless it is removed, and later tests would keep adding to the
  // list.
  SetTextWriteHook(nullptr);
  EXPECT_TRUE(CellShows(7, 74, 'E'));
  EXPECT_TRUE(CellShows(7, 75, ' '));
  EXPECT_TRUE(CellShows(8, 1, '-'));
  EXPECT_TRUE(CellShows(8, 6, '8'));
  EXPECT_EQ(CursorRow(), 9);
  // The hook reports where a text really starts, after the move to a new row: 8,1 and not 7,75.
  // The line ends add no entries.
  EXPECT_EQ(written, (std::vector<std::string>{"4,68:SCORE", "4,73:-32768 ", "7,70:SCORE", "8,1:-32768 "}));
}

}  // namespace
