// The four game images and the dealt board: the fixed first deal, the table's rules and forced rejections.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "device/input.h"
#include "device/random.h"
#include "device/screen.h"
#include "game/board.h"
#include "tests/game/random_model.h"

namespace {

// A blank mode 12 screen and a game with its images built on it.
std::unique_ptr<GameState> FreshGame() {
  ResetScreen();
  ResetInput();
  SetScreenMode(12);
  auto game = std::make_unique<GameState>();
  // The images are drawn on the screen and captured from it, so the mode must be set before this
  // call.
  BuildGameImages(*game);
  return game;
}

void ExpectBoard(const Board& actual, const Board& expected) {
  // Bomb rows run from 2 to 14; entries 0 and 1 of the array are not compared.
  for (int r = 2; r <= 14; ++r) EXPECT_EQ(actual.bombColumn[r], expected.bombColumn[r]) << "row " << r;
  EXPECT_EQ(actual.teleportA, expected.teleportA);
  EXPECT_EQ(actual.teleportB, expected.teleportB);
}

}  // namespace

TEST(GameImages, CaptureRectanglesAreWipedAndTheRestUnchanged) {
  ResetScreen();
  ResetInput();
  SetScreenMode(12);
  DrawStarField(1000, 639, 479);
  LocateText(12, 37);
  PrintLine("MENU");
  PlotPoint(612, 20, 9);  // a stray point left of the teleport's blue bar
  // A copy is needed because BuildGameImages draws on the same buffer. The stars and the text give
  // the untouched area a content that an accidental wipe would change.
  std::vector<std::uint8_t> before(ScreenPixels(), ScreenPixels() + 640 * 480);
  GameState game;
  BuildGameImages(game);
  // Both ends are included, so a rectangle is 31 by 31 pixels, the size of a captured image.
  auto inRect = [](int x, int y, int x0, int y0) { return x >= x0 && x <= x0 + 30 && y >= y0 && y <= y0 + 30; };
  int changed = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      bool wiped = inRect(x, y, 60, 60) || inRect(x, y, 609, 1) || inRect(x, y, 30, 30) || inRect(x, y, 0, 0);
      // Inside the four capture rectangles a pixel must be black, elsewhere it must equal the
      // copy. Mismatches are counted so that a broken build reports one number instead of up to
      // 307200 failures.
      if (wiped ? PixelAt(x, y) != 0 : PixelAt(x, y) != before[y * 640 + x]) ++changed;
    }
  EXPECT_EQ(changed, 0);

  // Each image placed on black shows its picture; the teleport keeps the stray point.
  ClearScreen();
  // XOR on black shows an image's own colours, and the four positions are far enough apart that
  // the 31-pixel squares do not overlap.
  PutImageXor(300, 300, game.teleportImage);
  PutImageXor(0, 300, game.bombImage);
  PutImageXor(300, 0, game.tombstoneImage);
  PutImageXor(0, 0, game.walkerImage);
  // Coordinates are written as the image's position plus the offset inside it. The stray point at
  // (612, 20) lies 3 right and 19 down from the capture corner (609, 1), hence 300 + 3 and 300 +
  // 19.
  struct Probe {
    int x, y, colour;
    const char* what;
  } probes[] = {
      {300 + 3, 300 + 19, 9, "captured stray point"},
      {300 + 5, 300 + 20, 0, "teleport left of the bar"},
      {300 + 10, 300 + 20, 1, "teleport bar's first column"},
      {300 + 30, 300 + 30, 1, "teleport bar's last pixel"},
      {300 + 15, 300 + 15, 15, "T stem"},
      {300 + 8, 300 + 5, 15, "T crossbar two pixels left of the bar"},
      {0 + 10, 300 + 15, 6, "bomb body"},
      {0 + 26, 300 + 6, 14, "spark"},
      {0 + 13, 300 + 15, 0, "B stem"},
      {0 + 2, 300 + 2, 0, "bomb corner"},
      {300 + 0, 0 + 0, 4, "tombstone corner"},
      {300 + 3, 0 + 5, 15, "R"},
      {300 + 16, 0 + 20, 15, "I"},
      {0 + 0, 0 + 0, 15, "walker corner"},
      {0 + 15, 0 + 16, 0, "walker body"},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.what);
    EXPECT_EQ(PixelAt(p.x, p.y), p.colour);
  }

  // The same image twice leaves the screen as it was.
  PutImageXor(300, 300, game.teleportImage);
  PutImageXor(0, 300, game.bombImage);
  PutImageXor(300, 0, game.tombstoneImage);
  PutImageXor(0, 0, game.walkerImage);
  int lit = 0;
  for (int i = 0; i < 640 * 480; ++i) lit += ScreenPixels()[i] != 0;
  EXPECT_EQ(lit, 0);
}

TEST(DealBoard, FirstDealAfterAFreshStart) {
  auto game = FreshGame();
  SetRandomState(StateAtFirstGame());
  // The bombs and teleports are put with XOR, so they show their true colours only on a black
  // screen.
  ClearScreen();
  DealBoard(*game);
  // The index is the row and the value the bomb's column. Entries 0 and 1 are padding.
  const int expected[15] = {0, 0, 10, 10, 9, 12, 6, 8, 3, 9, 12, 5, 11, 3, 11};
  for (int r = 2; r <= 14; ++r) {
    EXPECT_EQ(game->board.bombColumn[r], expected[r]) << "row " << r;
    // A cell is 30 pixels wide and high, and the offset (10, 15) hits the bomb's body: row 2 with
    // column 10 is probed at (310, 75).
    EXPECT_EQ(PixelAt(30 * expected[r] + 10, 30 * r + 15), 6) << "bomb flashed in row " << r;
  }
  EXPECT_EQ(game->board.teleportA, 11);
  EXPECT_EQ(game->board.teleportB, 8);
  // A teleport number serves as both row and column, so teleports lie on the diagonal. Number 11
  // is probed at (350, 350).
  EXPECT_EQ(PixelAt(30 * 11 + 20, 30 * 11 + 20), 1);
  EXPECT_EQ(PixelAt(30 * 8 + 20, 30 * 8 + 20), 1);
  // 420 / 30 = 14 and 60 / 30 = 2, so the player starts in column 14 of row 2.
  EXPECT_EQ(game->playerX, 420.0f);
  EXPECT_EQ(game->playerY, 60.0f);
  // The model must also agree on the final random state, which shows that the deal used the same
  // draws.
  EXPECT_EQ(RandomState(), Foresee(StateAtFirstGame()).after);
}

// Over many states: every row within its table range, the range's ends reached, teleports clear of bombs.
TEST(DealBoard, RulesHoldOverManyStates) {
  // Row 2 stops at 13 because its column 14 is the start cell, and row 12 starts at 3 because its
  // column 2 lies below the exit.
  struct RowRange {
    int firstRow, lastRow, lowest, highest;
  } ranges[] = {{2, 2, 2, 13}, {3, 11, 2, 14}, {12, 12, 3, 14}, {13, 14, 2, 14}};
  auto game = FreshGame();
  int low[15], high[15];
  // 99 and -99 lie outside the possible columns, so the first deal replaces both.
  std::fill(std::begin(low), std::end(low), 99);
  std::fill(std::begin(high), std::end(high), -99);
  int teleportLow = 99, teleportHigh = -99;
  for (std::uint32_t i = 0; i < 4000; ++i) {
    // The large step spreads the samples over the 24-bit states, and the mask wraps them: i = 0
    // gives 12345 and i = 1 gives 4206646.
    std::uint32_t state = (i * 4194301u + 12345u) & 0xFFFFFFu;
    SetRandomState(state);
    DealBoard(*game);
    const Board& b = game->board;
    for (int r = 2; r <= 14; ++r) {
      low[r] = std::min<int>(low[r], b.bombColumn[r]);
      high[r] = std::max<int>(high[r], b.bombColumn[r]);
    }
    for (int k : {b.teleportA, b.teleportB}) {
      // Teleport k stands at column k of row k, so the bomb of that same row is the one that could
      // share its cell.
      ASSERT_NE(b.bombColumn[k], k) << "teleport on a bomb, state " << state;
      teleportLow = std::min(teleportLow, k);
      teleportHigh = std::max(teleportHigh, k);
    }
    ASSERT_NE(b.bombColumn[2], 14) << "bomb on the start cell, state " << state;
    ASSERT_NE(b.bombColumn[12], 2) << "bomb below the exit, state " << state;
  }
  for (const RowRange& range : ranges)
    for (int r = range.firstRow; r <= range.lastRow; ++r) {
      SCOPED_TRACE("row " + std::to_string(r));
      // Equality rather than a bound: the 4000 deals must reach both ends of the range and not go
      // beyond them.
      EXPECT_EQ(low[r], range.lowest);
      EXPECT_EQ(high[r], range.highest);
    }
  EXPECT_EQ(teleportLow, 3);
  EXPECT_EQ(teleportHigh, 13);
}

// States found by search whose next values are rejected: each pick draws again, and only that pick.
TEST(DealBoard, ForcedRejectionsRedrawOnlyTheValueBeingPicked) {
  enum Forced { RowTwoThrice, RowTwelveTwo, TeleportADiagonal, TeleportBOnly, BombOnExit };
  struct Case {
    const char* what;
    Forced forced;
  } cases[] = {
      {"row 2 throws away three values in a row", RowTwoThrice},
      {"row 12 throws away a 2", RowTwelveTwo},
      {"teleportA throws away a diagonal bomb cell and a low value", TeleportADiagonal},
      {"teleportB redrawn, teleportA kept", TeleportBOnly},
      {"a bomb on the exit cell", BombOnExit},
  };
  auto wanted = [](Forced forced, const ExpectedDeal& d) {
    switch (forced) {
      case RowTwoThrice: return d.rejected[2] >= 3;
      case RowTwelveTwo: return d.rowTwelveTwos >= 1;
      // Asks for at least one rejection on a bomb cell and at least one more for another reason.
      case TeleportADiagonal: return d.diagonalA >= 1 && d.rejectedA > d.diagonalA;
      case TeleportBOnly: return d.rejectedB >= 2 && d.rejectedA == 0;
      // BombOnExit: a bomb at column 2 of row 11 is allowed, so this case checks that it is kept
      // and not redrawn.
      default: return d.board.bombColumn[11] == 2;
    }
  };
  auto game = FreshGame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The search uses the model, not the code under test, and tries states upwards from 0. If none
    // of the 2^24 states matches, the assertion below fails instead of testing an unsuitable deal.
    std::uint32_t state = 0;
    while (state < (1u << 24) && !wanted(c.forced, Foresee(state))) ++state;
    ASSERT_LT(state, 1u << 24);
    ExpectedDeal expected = Foresee(state);
    SetRandomState(state);
    DealBoard(*game);
    ExpectBoard(game->board, expected.board);
    // An extra redraw of another value would shift the random sequence, so the final state is
    // compared as well as the board.
    EXPECT_EQ(RandomState(), expected.after) << "draws consumed";
  }
}

// Equal teleports: the second placement wipes the first flash; distinct ones both show.
TEST(DealBoard, EqualTeleportsCancelTheirFlash) {
  auto game = FreshGame();
  for (bool equal : {true, false}) {
    SCOPED_TRACE(equal ? "equal" : "distinct");
    std::uint32_t state = 0;
    while ((Foresee(state).board.teleportA == Foresee(state).board.teleportB) != equal) ++state;
    SetRandomState(state);
    // Flashes left from the first pass would XOR with those of the second and spoil the probes.
    ClearScreen();
    DealBoard(*game);
    int a = game->board.teleportA, b = game->board.teleportB;
    ASSERT_EQ(a == b, equal);
    // The same image put twice at one place cancels to 0. With distinct numbers both bars stay in
    // colour 1.
    EXPECT_EQ(PixelAt(30 * a + 20, 30 * a + 20), equal ? 0 : 1);
    EXPECT_EQ(PixelAt(30 * b + 20, 30 * b + 20), equal ? 0 : 1);
  }
}
