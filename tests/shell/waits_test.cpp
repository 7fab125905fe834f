// Every wait the program makes, pinned on the virtual clock: its kind (timed or for a key alone) and its length,
// with keys typed ahead of it, which stay queued and do not end it.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "device/input.h"
#include "tests/support/replay.h"

namespace {

// The title's silent tone: 0.7 ticks make 22 periods of 2048 clock counts.
constexpr double kTone = 22 * 2048 / 1193182.0;

struct WaitCase {
  const char* name;
  const char* script;
  const char* from;  // the wait begins once this text is written
  const char* to;    // and has ended when this one is (the first write of it after `from`)
  double seconds;    // from the one write to the other
};

// Ten boards walked left along row 2 into its bomb; the last press stays queued at "You lose!!!".
#define TEN_BOMBS "x 1 Left*4 Left*9 Left*10 Left*11 Left*10 Left*11 Left*4 Left*2 Left*2 Left*3 Enter"

// clang-format off
const WaitCase kWaits[] = {
    // The title steps once per tone; a key ends it at the first poll, after the step under way.
    {"TitleKeyAtTheNextStep", "x", "text 23,1:               08\\04\\2002", "text 12,37: MENU", 14 * kTone},
    {"TitleKeyLater", "wait:2.5 x", "text 23,1:               08\\04\\2002", "text 12,37: MENU", 80 * kTone},
    {"TitleKeyTypedAhead", "gap:0 x", "text 23,1:               08\\04\\2002", "text 12,37: MENU", 0},
    // The teleport message waits 2 s (36 ticks) or until a new press.
    {"TeleportTimed", "x 1 Down*6 Left*6 wait:3", "text 1,1: Teleport!!!", "text 14,65: SCORE", 36 * kTickSeconds},
    {"TeleportEndedByAKey", "x 1 Down*6 Left*6 wait:0.7 x", "text 1,1: Teleport!!!", "text 14,65: SCORE", 1.2},
    {"TeleportKeyTypedAhead", "x 1 gap:0 Down*6 Left*6 x wait:3", "text 1,1: Teleport!!!", "text 14,65: SCORE",
     36 * kTickSeconds},
    // A bomb, "You lose!!!" and the list wait for a key alone, however long it takes.
    {"BombWaitsForAKey", "x 1 Left*4 wait:10 x", "text 1,1: You lose one live!!!", "text 14,65: SCORE", 10.5},
    {"BombKeyTypedAhead", "x 1 gap:0 Left*4 Down wait:10 gap:0.5 x", "text 1,1: You lose one live!!!",
     "text 14,65: SCORE", 10.5},
    {"GameOverWaitsForAKey", TEN_BOMBS " wait:10 x", "text 1,1: You lose!!!", "text 1,1: What is your name?", 10.5},
    {"ListWaitsForAKey", "x 2 wait:10 x", "text 1,35: HIGHSCORES", "text 12,37: MENU", 10.5},
    {"ListKeyTypedAhead", "x wait:1 gap:0 2 4 wait:10 gap:0.5 x", "text 1,35: HIGHSCORES", "text 12,37: MENU", 10.5},
    // A beep first lets the title's last tone run out: the game typed ahead meets the teleport at once.
    {"BeepAfterTheTitleTone", "x gap:0 1 Down*6 Left*6 wait:3", "text 12,37: MENU", "text 1,1: Teleport!!!", kTone},
    {"BeepAfterTheTitleToneAtABomb", "x gap:0 1 Left*4 wait:3", "text 12,37: MENU", "text 1,1: You lose one live!!!",
     kTone},
};
// clang-format on

void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.name; }

class Waits : public testing::TestWithParam<WaitCase> {};

TEST_P(Waits, LastAsLongAsTheirKindSays) {
  const WaitCase& c = GetParam();
  Replay r = RunReplay(ExpandRepeats(c.script));
  auto from = std::find(r.transcript.begin(), r.transcript.end(), c.from);
  ASSERT_NE(from, r.transcript.end()) << "never written: " << c.from;
  auto to = std::find(from + 1, r.transcript.end(), c.to);
  ASSERT_NE(to, r.transcript.end()) << "never written after it: " << c.to;
  double begun = r.times[from - r.transcript.begin()], ended = r.times[to - r.transcript.begin()];
  EXPECT_NEAR(ended - begun, c.seconds, 1e-9)
      << "the wait after \"" << c.from << "\" (at " << begun << " s) lasted " << ended - begun << " s, not "
      << c.seconds << " s, until \"" << c.to << "\"";
}

INSTANTIATE_TEST_SUITE_P(Program, Waits, testing::ValuesIn(kWaits),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
