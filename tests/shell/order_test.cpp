// Steps whose order shows: the opens before the name prompt and the list's drawing, and every new board dealt on
// a cleared screen.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "device/input.h"
#include "device/random.h"
#include "device/screen.h"
#include "scores/scores.h"
#include "tests/support/other_user.h"
#include "tests/support/replay.h"

namespace {

// The list opens the score file before it draws anything: a missing file fails on a cleared screen, before the
// star field has taken a value from the generator and before the heading.
TEST(Order, TheListOpensItsFileBeforeItDraws) {
  TempFolder data;  // holds no scores.dat
  std::uint32_t before = 0;
  Replay r = RunWithKeys("x", data.path, [&] {
    before = RandomState();
    ShowScores();
  });
  ASSERT_EQ(r.outcome.kind, RunOutcome::Failure);
  EXPECT_EQ(r.outcome.message, "File not found");
  EXPECT_EQ(RandomState(), before) << "the star field was drawn before the file was opened";
  EXPECT_FALSE(r.Shows("text 1,35: HIGHSCORES")) << "the heading was written before the file was opened";
  EXPECT_EQ(std::count(r.screen.begin(), r.screen.end(), 0), static_cast<long>(r.screen.size()))
      << "the failed open leaves a cleared screen";
}

// Saving opens the score file before it asks for the name: a read-only file ends the run on a cleared screen,
// with no prompt and the file as it was. Run as nobody, for whom the file is really read-only.
TEST(Order, AFailedOpenAsksForNoNameAndChangesNothing) {
  TempFolder data;
  if (std::string why = WhyNotAsNobody(data.path); !why.empty()) GTEST_SKIP() << why;
  const std::string path = data.path + "/scores.dat", old = "Old 1 \r\n";
  std::ofstream(path, std::ios::binary) << old;
  chmod(data.path.c_str(), 0755);
  chmod(path.c_str(), 0444);
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    std::string seen = "could not become nobody";
    if (setgroups(0, nullptr) == 0 && setresgid(65534, 65534, 65534) == 0 && setresuid(65534, 65534, 65534) == 0) {
      Replay r = RunWithKeys("A n n Enter", data.path, [] {
        std::int16_t score = 300;
        SaveScore(score);
      });
      seen = r.outcome.message + (r.Shows("text 1,1: What is your name?") ? ", after the name prompt" : "");
    }
    (void)!write(channel[1], seen.data(), seen.size());
    _exit(0);
  }
  close(channel[1]);
  std::string seen;
  char part[256];
  for (ssize_t got; (got = read(channel[0], part, sizeof part)) > 0;) seen.append(part, static_cast<std::size_t>(got));
  close(channel[0]);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(seen, "Path/File access error") << "the run should end at the open, before the name is asked for";
  std::ifstream file(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), old) << "the score file changed";
}

struct BoardCase {
  const char* name;
  const char* script;  // stops at the new board's first turn, or the one after it
  int flash;           // the deal's frame, counted back from the last
};

// clang-format off
const BoardCase kBoards[] = {
    {"FirstBoard", "x 1", 2},
    // The key that ends the bomb's wait is read by the new board's first turn, so a second turn follows.
    {"AfterABomb", "x 1 Left*4 x", 3},
    {"AfterTheExit", "x 1 Left*3 Down*2 Left Down Left*8 Down*6", 2},
};
// clang-format on

void PrintTo(const BoardCase& c, std::ostream* out) { *out << c.name; }

class NewBoard : public testing::TestWithParam<BoardCase> {};

// The deal's flash is the frame before the first turn's: only bombs and teleports, inside the field, on black.
TEST_P(NewBoard, IsDealtOnAClearedScreen) {
  const BoardCase& c = GetParam();
  Replay r = RunReplayKeepingFrames(ExpandRepeats(c.script));
  ASSERT_GE(r.shown.size(), static_cast<std::size_t>(c.flash));
  const Replay::Frame& flash = r.shown[r.shown.size() - c.flash];
  ASSERT_EQ(flash.width, 640);
  int lit = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < flash.height; ++y) {
    for (int x = 0; x < flash.width; ++x) {
      bool inField = x >= 60 && x <= 450 && y >= 60 && y <= 450;
      if (inField || flash.pixels[y * flash.width + x] == 0) continue;
      if (lit++ == 0) {
        firstX = x;
        firstY = y;
      }
    }
  }
  EXPECT_EQ(lit, 0) << lit << " pixels outside the field are lit while the board is dealt, the first at (" << firstX
                    << "," << firstY << "): the screen was not cleared before the deal";
  EXPECT_EQ(flash.pixels[200 * 640 + 60], 0) << "the field's outline is there while the board is dealt";
  EXPECT_GT(std::count(flash.pixels.begin(), flash.pixels.end(), 6), 13 * 200) << "the frame shows no bombs";
}

INSTANTIATE_TEST_SUITE_P(Order, NewBoard, testing::ValuesIn(kBoards),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
