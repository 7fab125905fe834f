// Keys, waits, tones and the generator, timed on the headless clock.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/input.h"
#include "device/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "device/failure.h"
#include "device/headless/headless.h"
#include "device/platform.h"
#include "device/screen.h"

// A cursor as a failing comparison names it.
void PrintTo(const TextCursor& c, std::ostream* os) {
  if (!c.shown) {
    *os << "(none)";
    return;
  }
  *os << "(" << c.width << "x" << c.height << " at " << c.x << "," << c.y << " colour " << int(c.colour) << ")";
}

namespace {

constexpr double kPeriod = 2048.0 / 1193182.0;

struct Press {
  double time;
  KeyPress press;
};

KeyPress Char(char c) { return KeyPress{1, {static_cast<std::uint8_t>(c), 0}, false}; }
KeyPress Modifier() { return KeyPress{}; }
KeyPress Break() { return KeyPress{0, {0, 0}, true}; }

// A script of presses; `end` far off keeps timed waits running once the presses are used up.
void Load(std::vector<Press> presses, double end = 1e9) {
  ResetScreen();
  ResetInput();
  KeyScript script;
  for (const Press& p : presses) script.events.push_back({p.time, p.press});
  script.end = end;
  HeadlessLoad(std::move(script));
}

TEST(NextRandom, FirstValuesAreExact) {
  ResetInput();
  const std::uint32_t states[] = {11837123, 8949370, 9722709, 4858052, 5065847};
  const double shown[] = {0.7055475, 0.5334240, 0.5795186, 0.2895625, 0.3019480};
  for (int i = 0; i < 5; ++i) {
    float value = NextRandom();
    EXPECT_EQ(RandomState(), states[i]);
    EXPECT_EQ(static_cast<double>(value), states[i] / 16777216.0);
    EXPECT_EQ(std::round(value * 1e7) / 1e7, shown[i]);
  }
}

TEST(NextRandom, PicksFloorTheExactProduct) {
  // Each next state times its range falls just short of a whole number that single precision would round up to.
  struct {
    std::uint32_t stateBefore;
    int range, pick;
  } cases[] = {{7184854, 319, 305}, {4570134, 639, 414}, {10484470, 479, 319}};
  for (auto c : cases) {
    SCOPED_TRACE(c.range);
    SetRandomState(c.stateBefore);
    EXPECT_EQ(PickRandom(c.range), c.pick);
  }
  ResetInput();
  EXPECT_EQ(PickRandom(319), 225);
}

struct SleepCase {
  std::int32_t n;
  int ticks;  // 0: waits for a key alone
};

class SleepTicks : public ::testing::TestWithParam<SleepCase> {};

TEST_P(SleepTicks, LastsItsTicksOrUntilAKey) {
  const SleepCase c = GetParam();
  const double keyAt = 300000;  // later than the longest timed wait
  Load({{keyAt, Char('k')}});
  SleepSeconds(c.n);
  if (c.ticks == 0)
    EXPECT_EQ(PlatformNow(), keyAt);
  else
    EXPECT_NEAR(PlatformNow(), c.ticks * kTickSeconds, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Input, SleepTicks,
                         ::testing::Values(SleepCase{1, 18}, SleepCase{2, 36}, SleepCase{3, 55}, SleepCase{4, 73},
                                           SleepCase{5, 91}, SleepCase{7, 127}, SleepCase{131071, 2385492},
                                           SleepCase{0, 0}, SleepCase{-1, 0}, SleepCase{131072, 0}),
                         [](const auto& info) {
                           return (info.param.n < 0 ? "Minus" + std::to_string(-info.param.n)
                                                    : std::to_string(info.param.n));
                         });

struct SleepKeyCase {
  const char* name;
  std::vector<Press> presses;
  double endsAt;
  std::vector<char> polled;  // what PollKey gives afterwards, in order
};

class SleepKeys : public ::testing::TestWithParam<SleepKeyCase> {};

TEST_P(SleepKeys, OnlyANewPressEndsItAndNothingIsTaken) {
  const SleepKeyCase& c = GetParam();
  Load(c.presses);
  SleepSeconds(0);
  EXPECT_EQ(PlatformNow(), c.endsAt);
  for (char key : c.polled) EXPECT_EQ(PollKey(), CharKey(static_cast<std::uint8_t>(key)));
  EXPECT_TRUE(PollKey().IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Input, SleepKeys,
    ::testing::Values(SleepKeyCase{"QueuedKeyDoesNotEndIt", {{0, Char('a')}, {3, Char('b')}}, 3, {'a', 'b'}},
                      SleepKeyCase{"NewPressEndsItAndStaysQueued", {{2, Char('b')}}, 2, {'b'}},
                      SleepKeyCase{"ModifierAloneEndsIt", {{0, Char('a')}, {1.5, Modifier()}}, 1.5, {'a'}},
                      SleepKeyCase{"EachRepeatCounts", {{0, Char('r')}, {0.25, Char('r')}}, 0.25, {'r', 'r'}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Sleep, APressEndsATimedWaitEarly) {
  Load({{1.25, Char('q')}});
  SleepSeconds(2);
  EXPECT_EQ(PlatformNow(), 1.25);
  EXPECT_EQ(PollKey(), CharKey('q'));
}

TEST(TickDelay, FirstReturnsAtOnceThenPacesAtTheToneLength) {
  Load({});
  TickDelay(32767, 0.7f);
  EXPECT_EQ(PlatformNow(), 0);
  TickDelay(32767, 0.7f);
  EXPECT_NEAR(PlatformNow(), 22 * kPeriod, 1e-12);
  EXPECT_NEAR(PlatformNow(), 0.0378, 0.0001);
  for (int i = 2; i <= 200; ++i) TickDelay(32767, 0.7f);
  EXPECT_NEAR(PlatformNow(), 200 * 22 * kPeriod, 1e-9);
}

TEST(TickDelay, ToneLengthIsRPlusHalfR) {
  const std::pair<float, int> cases[] = {{0.7f, 22}, {1.0f, 33}, {0.05f, 1}, {0.1f, 3}, {0, 0}};
  for (auto [duration, periods] : cases) {
    SCOPED_TRACE(duration);
    Load({});
    TickDelay(32767, duration);
    TickDelay(32767, duration);
    EXPECT_NEAR(PlatformNow(), periods * kPeriod, 1e-12);
  }
}

TEST(TickDelay, ReturnsAtOnceWhenTheToneHasEnded) {
  Load({});
  TickDelay(32767, 0.7f);
  SleepSeconds(1);
  double before = PlatformNow();
  TickDelay(32767, 0.7f);
  EXPECT_EQ(PlatformNow(), before);
}

TEST(TickDelay, ActsOnAPendingBreak) {
  Load({{0.01, Break()}});
  TickDelay(32767, 0.7f);
  EXPECT_THROW(TickDelay(32767, 0.7f), RunBreak);
}

TEST(Keys, PollKeyIgnoresBreaksAndModifiersAndKeepsOrder) {
  Load({{0, Char('a')}, {0, Break()}, {0, Modifier()}, {0, KeyPress{2, {0, 72}, false}}, {0, Char(3)}});
  EXPECT_EQ(PollKey(), CharKey('a'));
  EXPECT_EQ(PollKey(), ExtendedKey(72));
  EXPECT_EQ(PollKey(), CharKey(3));
  EXPECT_TRUE(PollKey().IsEmpty());
  EXPECT_NE(CharKey('4'), ExtendedKey('4'));
}

TEST(Keys, LineInputActsOnABreakThatIsPending) {
  Load({{0, Break()}, {1, Char('z')}});
  EXPECT_TRUE(PollKey().IsEmpty());
  EXPECT_THROW(WaitLineKey(), RunBreak);
}

// The line input's cursor is set for the platform only while the line input waits, in the cell where
// the next character goes, and taken away however the wait ends.
TEST(Keys, LineInputShowsItsCursorOnlyWhileItWaits) {
  auto underline = [](int x, int y) {
    TextCursor cursor;
    cursor.shown = true;
    cursor.x = x;
    cursor.y = y;
    cursor.width = 8;
    cursor.height = 2;
    cursor.colour = 15;
    return cursor;
  };
  struct CursorCase {
    const char* name;
    int mode, row, column;
    const char* text;
    std::vector<Press> presses;
    bool breaks;
    std::vector<TextCursor> cursors;
  };
  const CursorCase cases[] = {
      // Mode 12's 8 x 16 cells: scan lines 13 and 14 of the cell after "ab".
      {"AfterTheText", 12, 5, 10, "ab", {{1, Char('a')}}, false, {underline(88, 4 * 16 + 13), TextCursor{}}},
      // Past the last column the next character goes to the next row's first cell.
      {"PastTheLastColumn", 7, 3, 40, "x", {{1, Char('a')}}, false, {underline(0, 3 * 8 + 6), TextCursor{}}},
      // A key typed ahead ends the line input's read before it waits: no cursor at all.
      {"TypedAhead", 12, 1, 1, "", {{0, Char('a')}}, false, {}},
      {"EndedByABreak", 12, 1, 1, "", {{1, Break()}}, true, {underline(0, 13), TextCursor{}}},
  };
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.presses);
    SetScreenMode(c.mode);
    LocateText(c.row, c.column);
    PrintText(c.text);
    if (c.breaks) {
      EXPECT_THROW(WaitLineKey(), RunBreak);
    } else {
      WaitLineKey();
    }
    EXPECT_EQ(HeadlessTextCursors(), c.cursors);
  }
  // The other waits show none.
  Load({{1, Char('a')}, {2, Char('b')}});
  WaitKey();
  SleepSeconds(5);
  EXPECT_TRUE(HeadlessTextCursors().empty());
}

TEST(Beep, WaitsForTheToneThenRings) {
  Load({});
  int bells = HeadlessBellCount();
  Beep();
  EXPECT_EQ(PlatformNow(), 0);
  TickDelay(32767, 0.7f);
  Beep();
  EXPECT_NEAR(PlatformNow(), 22 * kPeriod, 1e-12);
  EXPECT_EQ(HeadlessBellCount(), bells + 2);
}

TEST(Headless, TheRunEndsAtTheFirstNewWaitOnceTheScriptIsUsedUp) {
  Load({{1, Char('x')}}, 1);
  EXPECT_EQ(WaitKey(), CharKey('x'));
  EXPECT_THROW(SleepSeconds(5), RunEnded);
  EXPECT_EQ(PlatformNow(), 1);
}

TEST(Headless, TheWaitUnderWayWhenTheScriptRunsOutRunsToItsEnd) {
  Load({{0.01, Char('x')}}, 0.01);
  TickDelay(32767, 0.7f);
  TickDelay(32767, 0.7f);
  EXPECT_NEAR(PlatformNow(), 22 * kPeriod, 1e-12);
  EXPECT_EQ(PollKey(), CharKey('x'));
  EXPECT_THROW(TickDelay(32767, 0.7f), RunEnded);
}

TEST(Headless, ATrailingWaitLetsTimedWaitsRun) {
  Load({}, 3);
  SleepSeconds(2);
  EXPECT_NEAR(PlatformNow(), 36 * kTickSeconds, 1e-9);
  SleepSeconds(2);  // under way at the script's end: runs to its own end
  EXPECT_NEAR(PlatformNow(), 72 * kTickSeconds, 1e-9);
  EXPECT_THROW(SleepSeconds(2), RunEnded);
}

}  // namespace
