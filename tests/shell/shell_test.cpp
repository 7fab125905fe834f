// The title, the menu, the farewell and the endings, run end to end.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device/input.h"
#include "device/platform.h"
#include "device/random.h"
#include "device/screen.h"
#include "game/game.h"
#include "tests/support/replay.h"

namespace {

struct Point {
  int x, y, colour;
  bool operator==(const Point&) const = default;
};

// The star field as the generator gives it, from the generator's current state.
std::vector<Point> Stars(int count, int xRange, int yRange) {
  std::vector<Point> points;
  for (int i = 0; i < count; ++i) {
    int x = PickRandom(xRange) + 1;
    int y = PickRandom(yRange) + 1;
    points.push_back({x, y, PickRandom(15) + 1});
  }
  return points;
}

int Count(const Replay& r, const std::string& line) {
  return static_cast<int>(std::count(r.transcript.begin(), r.transcript.end(), line));
}

TEST(Title, StarFieldFiguresFromTheGenerator) {
  ResetInput();
  std::vector<Point> title = Stars(501, 319, 199);
  EXPECT_EQ(title[0], (Point{226, 107, 9}));
  EXPECT_EQ(title[1], (Point{93, 61, 12}));
  EXPECT_EQ(title[2], (Point{5, 152, 13}));
  EXPECT_EQ(title[500], (Point{283, 97, 15}));
  std::vector<Point> menu = Stars(1000, 639, 479);
  EXPECT_EQ(menu[0], (Point{19, 466, 13}));
  EXPECT_EQ(menu[999], (Point{525, 359, 8}));
}

TEST(Title, ShowsItsFiguresAndTexts) {
  Replay r = RunReplay("");  // ends at the walker's first wait, at (101,70)
  ASSERT_EQ(r.outcome.kind, RunOutcome::Ended);
  ASSERT_EQ(r.mode, 7);
  EXPECT_EQ(r.width, 320);
  EXPECT_EQ(r.Pixel(226, 107), 9);
  EXPECT_EQ(r.Pixel(93, 61), 12);
  EXPECT_EQ(r.Pixel(5, 152), 13);
  EXPECT_EQ(r.Pixel(283, 97), 15);
  EXPECT_EQ(r.transcript, (std::vector<std::string>{
                              "text 15,15: VANTORISK II",
                              "text 21,1:               Version 1.0 ",
                              "text 22,1:    A game made by the Vantorisk team",
                              "text 23,1:               08\\04\\2002",
                          }));
  EXPECT_EQ(CursorRow(), 24);
  EXPECT_EQ(CursorColumn(), 1);
  // The leading spaces blank their cells: a black band at the start of rows 21 and 23.
  for (int y : {160, 176})
    for (int x = 0; x < 14 * 8; ++x) EXPECT_EQ(r.Pixel(x, y + 3), 0) << x << "," << y;
}

TEST(Title, TopLeftBlockIsBlack) {
  ResetInput();
  std::vector<Point> title = Stars(501, 319, 199);
  int inBlock =
      static_cast<int>(std::count_if(title.begin(), title.end(), [](Point p) { return p.x <= 30 && p.y <= 30; }));
  ASSERT_GT(inBlock, 0);  // points did land there
  Replay r = RunReplay("");
  for (int y = 0; y <= 30; ++y)
    for (int x = 0; x <= 30; ++x) ASSERT_EQ(r.Pixel(x, y), 0) << x << "," << y;
}

// The walker as the title captures it, and the title screen with no walker on it.
struct PlainTitle {
  ImageStore walker;
  std::vector<std::uint8_t> plain;
};

PlainTitle MakePlainTitle() {
  PlainTitle title;
  ResetScreen();
  SetScreenMode(7);
  DrawWalkerPicture();
  CaptureImage(0, 0, 30, 30, title.walker);
  // A run with no keys stops at the first wait, with the walker shown at (101,70).
  RunReplay("");
  PutImageXor(101, 70, title.walker);
  title.plain.assign(ScreenPixels(), ScreenPixels() + 320 * 200);
  return title;
}

TEST(Title, TheWalkerLeavesTheStarFieldAsItWas) {
  auto [walker, plain] = MakePlainTitle();

  // Over a forward pass, a turn and part of the way back, only the walker's own block differs.
  for (double seconds : {0.5, 2.0, 3.4, 3.45, 5.0, 7.1}) {
    SCOPED_TRACE(seconds);
    Replay r = RunReplay("wait:" + std::to_string(seconds));
    ASSERT_EQ(r.mode, 7);
    int found = -1;
    for (int x = 100; x <= 190 && found < 0; ++x) {
      PutImageXor(static_cast<float>(x), 70, walker);
      if (std::equal(plain.begin(), plain.end(), ScreenPixels())) found = x;
      PutImageXor(static_cast<float>(x), 70, walker);
    }
    EXPECT_GE(found, 100);
  }
}

TEST(Title, PacesOneStepPerToneLength) {
  // 0.5 s holds 13 tone lengths of 37.76 ms; the wait under way then runs out, so the walker stops at x = 115.
  auto [walker, plain] = MakePlainTitle();
  RunReplay("wait:0.5");
  PutImageXor(115, 70, walker);
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), ScreenPixels()));
}

TEST(Title, AKeyEndsTheTitleAndIsNotAMenuChoice) {
  Replay r = RunReplay("4");
  EXPECT_EQ(r.outcome.kind, RunOutcome::Ended);
  EXPECT_EQ(r.mode, 12);
  EXPECT_EQ(Count(r, "text 12,37: MENU"), 1);
  EXPECT_FALSE(r.Shows("text 1,1: Thank you for playing my game!!!"));
}

TEST(Title, AKeyAlreadyWaitingEndsItBeforeTheWalkerIsShown) {
  Replay r = RunReplay("gap:0 x");
  EXPECT_EQ(r.mode, 12);
  EXPECT_EQ(Count(r, "text 12,37: MENU"), 1);
  EXPECT_EQ(r.frames, 2);  // the title as it was drawn, then the menu
}

TEST(Title, CtrlBreakEndsTheRunWithThePrompt) {
  for (const char* script : {"Ctrl+Break", "Ctrl+Break x", "wait:3 Ctrl+Break x y"}) {
    SCOPED_TRACE(script);
    Replay r = RunReplay(script);
    EXPECT_EQ(r.outcome.kind, RunOutcome::Break);
    ASSERT_GE(r.transcript.size(), 2u);
    std::vector<std::string> tail(r.transcript.end() - 2, r.transcript.end());
    // "*Break*" at the cursor below the title texts; its line end scrolls the window, the prompt follows.
    EXPECT_EQ(tail, (std::vector<std::string>{"text 24,1: *Break*", "text 24,1: Hit any key to return to system"}));
  }
}

TEST(Menu, FirstMenuFigures) {
  Replay r = RunReplay("x");
  ASSERT_EQ(r.outcome.kind, RunOutcome::Ended);
  ASSERT_EQ(r.mode, 12);
  EXPECT_EQ(r.width, 640);
  EXPECT_EQ(r.height, 480);
  EXPECT_EQ(r.Pixel(19, 466), 13);
  EXPECT_EQ(r.Pixel(525, 359), 8);
  std::vector<std::string> menu(r.transcript.end() - 5, r.transcript.end());
  EXPECT_EQ(menu, (std::vector<std::string>{"text 12,37: MENU", "text 14,35: 1 START", "text 15,35: 2 SCORES",
                                            "text 16,35: 3 CLEAR SCORES", "text 17,35: 4 QUIT"}));
}

TEST(Menu, OtherKeysRebuildItWithNewStars) {
  Replay first = RunReplay("x");
  for (const char* key : {"a", "Enter", "Esc", "Up", "Left", "F1", "Ctrl+A", "Alt+1", "Alt+3", "Alt+4", "Ctrl+Left"}) {
    SCOPED_TRACE(key);
    Replay r = RunReplay(std::string("x ") + key);
    EXPECT_EQ(r.outcome.kind, RunOutcome::Ended);
    EXPECT_EQ(Count(r, "text 12,37: MENU"), 2);
    EXPECT_FALSE(r.Shows("text 1,30: Completed")) << "the key cleared the scores";
    EXPECT_NE(r.screen, first.screen);
    // The second field is the generator's next thousand points.
    ResetInput();
    Stars(501 + 1000, 1, 1);
    std::vector<Point> second = Stars(1000, 639, 479);
    EXPECT_EQ(r.Pixel(second[0].x, second[0].y), second[0].colour);
  }
}

TEST(Menu, KeysAloneOrBreaksDoNotRebuildIt) {
  for (const char* script : {"x Shift", "x Ctrl+Break"}) {
    SCOPED_TRACE(script);
    Replay r = RunReplay(script);
    EXPECT_EQ(r.outcome.kind, RunOutcome::Ended);
    EXPECT_EQ(Count(r, "text 12,37: MENU"), 1);
  }
}

TEST(Farewell, KeyFourEndsTheRun) {
  Replay r = RunReplay("x a 4");
  EXPECT_EQ(r.outcome.kind, RunOutcome::Farewell);
  EXPECT_EQ(r.mode, 12);
  std::vector<std::string> tail(r.transcript.end() - 2, r.transcript.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"text 1,1: Thank you for playing my game!!!",
                                            "text 2,1:  A game by the Vantorisk II team"}));
  EXPECT_EQ(tail[1].size() - std::string("text 2,1: ").size(), 32u);
  EXPECT_EQ(CursorRow(), 3);
}

// The farewell stays up for the two-second wait: a new press ends it sooner, a key typed ahead
// does not, and a script that has run out ends it at once. The run ends as a farewell each time.
struct HoldCase {
  const char* name;
  const char* script;
  double endsAt;  // seconds on the virtual clock; the farewell comes at 0
};

void PrintTo(const HoldCase& c, std::ostream* out) { *out << c.name; }

const HoldCase kHoldCases[] = {
    {"ScriptUsedUp", "gap:0 x 4", 0},
    {"FullWait", "gap:0 x 4 wait:5", 36 * kTickSeconds},
    {"KeyEndsItSooner", "gap:0 x 4 wait:1 y", 1},
    {"ModifierEndsItSooner", "gap:0 x 4 wait:0.5 Shift", 0.5},
    {"KeyTypedAheadDoesNotEndIt", "gap:0 x 4 5 wait:5", 36 * kTickSeconds},
};

class FarewellHold : public testing::TestWithParam<HoldCase> {};

TEST_P(FarewellHold, LastScreenStaysUpForTwoSeconds) {
  const HoldCase& c = GetParam();
  Replay r = RunReplay(c.script);
  EXPECT_EQ(r.outcome.kind, RunOutcome::Farewell);
  EXPECT_TRUE(r.Shows("text 1,1: Thank you for playing my game!!!"));
  EXPECT_NEAR(PlatformNow(), c.endsAt, 1e-9) << "the farewell's wait ended at another moment";
}

INSTANTIATE_TEST_SUITE_P(Farewell, FarewellHold, testing::ValuesIn(kHoldCases),
                         [](const testing::TestParamInfo<HoldCase>& info) { return std::string(info.param.name); });

}  // namespace
