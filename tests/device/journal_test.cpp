// Recorded sessions: the journal's steps replay every decision of a run, and play back at their pace.
#include "device/journal.h"
#include "device/host/key_script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "device/failure.h"
#include "device/headless/headless.h"
#include "device/input.h"
#include "device/platform.h"
#include "tests/support/replay.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Everything a run showed and left: its texts in order, its last screen, its frames and bells, its
// ending, the score file.
struct Session {
  Replay replay;
  std::string scores;
  double end = 0;  // the clock when the run ended
};

Session RunIn(const std::string& folder, const std::string& script) {
  std::filesystem::remove(folder + "/scores.dat");
  Session run;
  run.replay = RunReplay(script, folder);
  run.end = PlatformNow();
  run.scores = ReadAll(folder + "/scores.dat");
  return run;
}

void ExpectSameRun(const Session& expected, const Session& actual) {
  EXPECT_EQ(actual.replay.outcome.kind, expected.replay.outcome.kind);
  EXPECT_EQ(actual.replay.outcome.report, expected.replay.outcome.report);
  EXPECT_EQ(actual.replay.transcript, expected.replay.transcript) << "the texts written differ";
  EXPECT_EQ(actual.replay.frames, expected.replay.frames) << "another number of frames was presented";
  EXPECT_EQ(actual.replay.bells, expected.replay.bells);
  EXPECT_EQ(actual.replay.mode, expected.replay.mode);
  EXPECT_TRUE(actual.replay.screen == expected.replay.screen) << "the last screens differ";
  EXPECT_EQ(actual.scores, expected.scores) << "the score files differ";
}

class Journal : public ::testing::Test {
 protected:
  std::string folder = MakeTempFolder();
  std::string recording = folder + "/session.keys";
  void TearDown() override {
    StopRecording();
    StopPlayback();
    std::filesystem::remove_all(folder);
  }

  // Plays `script` on the virtual clock with the recorder on.
  Session Record(const std::string& script) {
    std::string error;
    EXPECT_TRUE(StartRecording(recording, error)) << error;
    Session run = RunIn(folder, script);
    StopRecording();
    return run;
  }
};

struct SessionCase {
  const char* name;
  const char* script;
};

void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.name; }

class RecordedSession : public Journal, public testing::WithParamInterface<SessionCase> {};

// The recording replays as the same run, whatever the times were when it was recorded.
TEST_P(RecordedSession, ReplaysExactlyByItsSteps) {
  Session original = Record(GetParam().script);
  std::string text = ReadAll(recording);
  ASSERT_FALSE(text.empty());
  SCOPED_TRACE("the recording:\n" + text);
  ExpectSameRun(original, RunIn(folder, text));
  // Ended by the script running out, the recording ends with the window closing at that step.
  bool closed = text.size() >= 7 && text.compare(text.size() - 7, 7, " Close\n") == 0;
  if (original.replay.outcome.kind == RunOutcome::Ended) {
    EXPECT_TRUE(closed);
  }
}

// The same recording played back at its pace in place of the keyboard: the keys the platform gives
// are not listened to, and the presses come at the recorded seconds of their steps.
TEST_P(RecordedSession, PlaysBackAtItsPace) {
  Session original = Record(GetParam().script);
  KeyScript keys;
  std::string error;
  ASSERT_TRUE(ParseKeyScript({ReadAll(recording)}, keys, error)) << error;
  std::size_t presses = keys.events.size();
  StartPlayback(std::move(keys));
  Session played = RunIn(folder, "Esc 4 Ctrl+Break Enter Esc 4 wait:3600");
  StopPlayback();
  ExpectSameRun(original, played);
  // Seconds are written to the millisecond.
  if (original.replay.outcome.kind != RunOutcome::Ended) {
    EXPECT_NEAR(played.end, original.end, 0.001 * static_cast<double>(presses));
  }
}

// Played back on a clock slower than the one it was recorded on, a press that ended a timed wait still
// comes within that wait, at its end at the latest, and not at the step after it.
TEST_F(Journal, APressThatEndedAWaitComesBeforeTheWaitRunsOut) {
  KeyScript keys;
  KeyScript clock;
  std::string error;
  ASSERT_TRUE(ParseKeyScript({"at:2+9 a"}, keys, error)) << error;
  ASSERT_TRUE(ParseKeyScript({"wait:3600"}, clock, error)) << error;
  ResetInput();
  HeadlessLoad(std::move(clock));
  StartPlayback(std::move(keys));
  ASSERT_TRUE(StartRecording(recording, error)) << error;
  SleepSeconds(2);
  StopRecording();
  EXPECT_NEAR(PlatformNow(), 36 * kTickSeconds, 1e-9);
  EXPECT_NE(ReadAll(recording).find("at:2+1.977 a\n"), std::string::npos)
      << "the press did not end the sleep; the playback's own recording:\n"
      << ReadAll(recording);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Sessions, RecordedSession, testing::Values(
    // Typed ahead on the title, a teleport with the rest of the path typed during its message, the
    // exit, a bomb ended by the next board's first move, a name with a letter beyond ASCII, the list.
    SessionCase{"WholeGame",
                "gap:0 x 1 Down gap:0.5 Down Down Down Down Down Down Down Down Left Left Left wait:0.3 gap:0 "
                "Left Left Left Left Left Left Left Up Up Left Left gap:0.5 Left Left Left Left Left Down Esc "
                "Z o \u00eb Enter 2 x 4"},
    SessionCase{"TitleWalkerStopsAtItsStep", "wait:1.234 x wait:0.5 4"},
    SessionCase{"ClosedDuringTheTitle", "wait:2.5 Shift wait:0.7"},
    SessionCase{"KeysQueuedBeforeTheBombsWait", "x 1 gap:0 Left Left Left Left Down"},
    SessionCase{"ClosedDuringTheTeleportMessage",
                "x 1 Down Down Down Down Down Down Down Down Down Left Left Left wait:1"},
    SessionCase{"BreakOnTheTitleAndAnyKey", "wait:0.8 Ctrl+Break wait:0.4 Shift"},
    SessionCase{"BreakInTheNamePrompt", "x 1 Esc A Ctrl+Break x"}),
    [](const testing::TestParamInfo<SessionCase>& info) { return std::string(info.param.name); });
// clang-format on

struct StepCase {
  const char* script;
  double end;  // the clock once SleepSeconds(2) has returned
  bool keyQueued;
};

// A press at the sleep's first step was queued before it began and does not end it; at its second
// (the waiting) it ends it at once, however late its seconds say it came; one for a later step waits
// for that step (the PollKey after the sleep is step 3).
TEST(JournalSteps, AStepSaysWhetherAPressEndsTheWait) {
  const double twoSeconds = 36 * kTickSeconds;
  // clang-format off
  const StepCase cases[] = {
      {"at:1+0.2 a", twoSeconds, true},
      {"at:2+0.2 a", 0, true},
      {"at:2+9 a", 0, true},
      {"at:2 Shift", 0, false},
      {"at:4 a", twoSeconds, false},
  };
  // clang-format on
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.script);
    KeyScript script;
    std::string error;
    ASSERT_TRUE(ParseKeyScript({c.script, "wait:10"}, script, error)) << error;
    ResetInput();
    HeadlessLoad(std::move(script));
    SleepSeconds(2);
    EXPECT_NEAR(PlatformNow(), c.end, 1e-9);
    EXPECT_EQ(CurrentInputPosition().step, 2u);
    EXPECT_EQ(!PollKey().IsEmpty(), c.keyQueued);
  }
}

// A press without a step comes its gap after the last press with a step came, not after the start.
TEST(JournalSteps, TimesAfterAStepCountFromIt) {
  KeyScript script;
  std::string error;
  ASSERT_TRUE(ParseKeyScript({"at:3 a wait:1 b wait:10"}, script, error)) << error;
  ResetInput();
  HeadlessLoad(std::move(script));
  const double twoSeconds = 36 * kTickSeconds;
  SleepSeconds(2);  // runs out: the press is for the next sleep's first step
  EXPECT_NEAR(PlatformNow(), twoSeconds, 1e-9);
  SleepSeconds(2);  // a is queued as it begins; b, 1.5 s later, ends it
  EXPECT_NEAR(PlatformNow(), twoSeconds + 1.5, 1e-9);
  EXPECT_EQ(PollKey(), CharKey('a'));
  EXPECT_EQ(PollKey(), CharKey('b'));
}

}  // namespace
