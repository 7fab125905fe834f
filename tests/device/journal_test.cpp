// Recorded sessions: the journal's steps replay every decision of a run, and play back at their pace.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/journal.h"
#include "device/keys/key_script.h"
#include "device/shown.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>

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

// A recording used up hands over to the keyboard at that moment: the platform's keys from then on are
// heard (those typed during the playback are not), and a recording made meanwhile holds the played
// presses and then the typed ones, and replays as the same run.
TEST_F(Journal, AUsedUpRecordingHandsOverToTheKeyboard) {
  Session original = Record("x 1 Down Down Esc Z o Enter 2 x 4");
  ASSERT_EQ(original.replay.outcome.kind, RunOutcome::Farewell);
  // The recording up to the second Down, as if the session had been cut there.
  std::istringstream lines(ReadAll(recording));
  std::string line, part;
  for (int presses = 0; presses < 4 && std::getline(lines, line);)
    if (line.rfind("at:", 0) == 0) {
      part += line + "\n";
      ++presses;
    }
  KeyScript keys;
  std::string error;
  ASSERT_TRUE(ParseKeyScript({part}, keys, error)) << error;
  StartPlayback(std::move(keys));
  std::string continued = folder + "/continued.keys";
  ASSERT_TRUE(StartRecording(continued, error)) << error;
  // Typed during the playback (not heard), then from the handover on.
  Session played = RunIn(folder, "4 gap:0.5 wait:100 Esc Z o Enter 2 x 4");
  StopRecording();
  EXPECT_FALSE(Playing()) << "the playback did not end when its recording was used up";
  EXPECT_EQ(played.replay.outcome.kind, RunOutcome::Farewell);
  EXPECT_EQ(played.replay.transcript, original.replay.transcript)
      << "the keyboard did not go on where the recording ended";
  EXPECT_EQ(played.scores, original.scores);
  std::string text = ReadAll(continued);
  EXPECT_NE(text.find(part), std::string::npos) << "the continued recording does not begin with the played presses:\n"
                                                << text;
  ExpectSameRun(played, RunIn(folder, text));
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
    SessionCase{"BreakInTheNamePrompt", "x 1 Esc A Ctrl+Break x"},
    // The menu's key comes an hour and more after its wait began.
    SessionCase{"PressAnHourIntoItsWait", "x wait:3600 wait:200 4"}),
    [](const testing::TestParamInfo<SessionCase>& info) { return std::string(info.param.name); });
// clang-format on

// The presses a recording's text gives, as both players read it from a file.
struct ReadBack {
  bool read = false;
  std::string error, note;
  std::vector<ScriptEvent> events;
};

ReadBack ReadRecording(const std::string& path) {
  ReadBack back;
  std::string text;
  KeyScript script;
  back.read =
      ReadKeysFile(path, "recording", text, back.error, back.note) && ParseKeyScript({text}, script, back.error);
  back.events = script.events;
  return back;
}

bool SameEvent(const ScriptEvent& a, const ScriptEvent& b) {
  return a.step == b.step && a.time == b.time && a.press == b.press && a.close == b.close;
}

// A recording cut at any byte (a full disk, a kill, a power cut) reads back as the lines before the
// cut: never refused, never a press that was not made; a cut inside a line is noted.
TEST_F(Journal, ARecordingCutAtAnyByteReadsBackAsItsWholeLines) {
  Record("gap:0 x 1 Down Down Left gap:0.5 Left Esc Z o \u00eb Enter 2 x 4");
  std::string text = ReadAll(recording);
  ReadBack whole = ReadRecording(recording);
  ASSERT_TRUE(whole.read) << whole.error;
  ASSERT_GT(whole.events.size(), 10u);
  std::string cut = folder + "/cut.keys";
  int refused = 0, madeUp = 0, unnoted = 0;
  for (std::size_t length = 0; length <= text.size(); ++length) {
    std::ofstream(cut, std::ios::binary | std::ios::trunc) << text.substr(0, length);
    ReadBack back = ReadRecording(cut);
    std::string kept = text.substr(0, length);
    bool torn = length > 0 && kept.back() != '\n';
    if (!back.read) {
      if (refused++ == 0) ADD_FAILURE() << "cut after " << length << " bytes refused: " << back.error;
      continue;
    }
    if (torn != !back.note.empty() && unnoted++ == 0)
      ADD_FAILURE() << "cut after " << length << " bytes: note '" << back.note << "'";
    // The whole lines before the cut: the header's two, then one press a line.
    std::size_t lines = static_cast<std::size_t>(std::count(kept.begin(), kept.end(), '\n'));
    std::size_t presses = lines > 2 ? lines - 2 : 0;
    bool prefix = back.events.size() == presses;
    for (std::size_t i = 0; prefix && i < presses; ++i) prefix = SameEvent(back.events[i], whole.events[i]);
    if (!prefix && madeUp++ == 0)
      ADD_FAILURE() << "cut after " << length << " bytes gives " << back.events.size() << " presses, not the "
                    << presses << " of its whole lines";
  }
  EXPECT_EQ(refused, 0) << "of " << text.size() + 1 << " cut points";
  EXPECT_EQ(madeUp, 0) << "of " << text.size() + 1 << " cut points";
  EXPECT_EQ(unnoted, 0) << "of " << text.size() + 1 << " cut points";
}

// A press that came more than a day into its wait is written as a day later, which both readers take.
TEST_F(Journal, APressMoreThanADayIntoItsWaitIsWrittenAsADay) {
  std::string script = "x";
  for (int hour = 0; hour < 25; ++hour) script += " wait:3600";
  Session original = Record(script + " 4");
  ReadBack back = ReadRecording(recording);
  ASSERT_TRUE(back.read) << back.error;
  auto four = std::find_if(back.events.begin(), back.events.end(), [](const ScriptEvent& e) {
    return e.press == KeyPress{1, {'4', 0}};
  });
  ASSERT_NE(four, back.events.end());
  EXPECT_EQ(four->time, kLongestPressSeconds);
  ExpectSameRun(original, RunIn(folder, ReadAll(recording)));
}

// The writer's limit is the readers': a recording written until the recorder stops at its limit reads back
// whole, every line of it a press; one byte more would be refused.
// Run by itself, labelled slow (tests/CMakeLists.txt): it writes 64 MiB a line at a time.
TEST_F(Journal, DISABLED_ARecordingWrittenToTheWritersLimitReadsBack) {
  // The longest token there is, so that the file reaches the limit in as few writes as it can.
  KeyPress press;
  for (int first = 0; first < 256; ++first)
    for (int second = 0; second < 256; second += first == 0 ? 1 : 256) {
      KeyPress candidate{static_cast<std::uint8_t>(first == 0 ? 2 : 1),
                         {static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second)}};
      if (KeyToken(candidate).size() > KeyToken(press).size()) press = candidate;
    }
  std::string error;
  ASSERT_TRUE(StartRecording(recording, error)) << error;
  const InputPosition at{static_cast<std::uint64_t>(kLongestStep), -kLongestPressSeconds, false};
  std::size_t lines = 0;
  while (Recording() && lines < kLongestRecording) {
    RecordPress(press, at);
    lines += Recording();
  }
  EXPECT_FALSE(Recording()) << "the recorder went past the limit after " << lines << " lines";
  StopRecording();
  std::uintmax_t length = std::filesystem::file_size(recording);
  EXPECT_LE(length, kLongestRecording);
  EXPECT_GT(length + 64, kLongestRecording) << "the recorder stopped well short of its limit";
  std::string text, note;
  ASSERT_TRUE(ReadKeysFile(recording, "recording", text, error, note)) << error;
  EXPECT_EQ(note, "");
  KeyScript back;
  ASSERT_TRUE(ParseKeyScript({text}, back, error)) << error;
  EXPECT_EQ(back.events.size(), lines);
}

// The recording is locked for its session: a second recorder is refused at its start and the first
// one's file is left as it was.
TEST_F(Journal, ASecondRecorderOnTheSameFileIsRefused) {
  std::ofstream(recording, std::ios::binary) << "at:1 x\n";
  int held = open(recording.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  std::string error;
  EXPECT_FALSE(StartRecording(recording, error));
  EXPECT_EQ(error, "cannot write the recording '" + Shown(recording) + "': another game is recording into it");
  EXPECT_EQ(ReadAll(recording), "at:1 x\n") << "the other game's recording was cut";
  close(held);
  EXPECT_TRUE(StartRecording(recording, error)) << error;
  EXPECT_EQ(ReadAll(recording), kRecordingHeader);
}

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
