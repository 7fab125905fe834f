// Two copies of the game saving into one score file at once: every record survives, whole.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <regex>

#include "scores/scores.h"
#include "scores/text_file.h"
#include "tests/scores/score_files.h"

namespace {

// The race itself, step by step: both copies find the same end when they open, one sits at the
// name prompt while the other saves, then it saves too.
TEST(ConcurrentSave, RecordWrittenWhileAtThePromptIsKept) {
  std::string folder = MakeTempFolder();
  std::string path = folder + "/scores.dat";
  WriteBytes(path, "Old 1 \r\n\x1A");
  TextFile waiting = OpenTextFile(path, TextFileMode::Append);
  TextFile quick = OpenTextFile(path, TextFileMode::Append);
  FileWriteText(quick, "Bob");
  FileWriteNumberLine(quick, 200);
  CloseTextFile(quick);
  FileWriteText(waiting, "Ann");
  FileWriteNumberLine(waiting, 300);
  CloseTextFile(waiting);
  EXPECT_EQ(ReadBytes(path), "Old 1 \r\nBob 200 \r\nAnn 300 \r\n");
}

// Two processes, each saving many games as fast as it can into the same file.
TEST(ConcurrentSave, TwoProcessesSavingAtOnceKeepEveryRecord) {
  std::string folder = MakeTempFolder();
  WriteBytes(folder + "/scores.dat", "");
  constexpr int kGames = 40;
  pid_t children[2];
  for (int copy = 0; copy < 2; ++copy) {
    children[copy] = fork();
    if (children[copy] == 0) {
      std::string keys = copy == 0 ? "P Enter" : "Q Enter";
      for (std::int16_t game = 1; game <= kGames; ++game)
        RunWithKeys(keys, folder, [game] {
          std::int16_t score = game;
          SaveScore(score);
        });
      _exit(0);
    }
  }
  for (pid_t child : children) waitpid(child, nullptr, 0);
  std::string file = ReadBytes(folder + "/scores.dat");
  std::regex record("([PQ]) (\\d+) \r\n");
  int next[2] = {1, 1};
  std::size_t covered = 0;
  for (std::sregex_iterator it(file.begin(), file.end(), record), end; it != end; ++it) {
    EXPECT_EQ(static_cast<std::size_t>(it->position()), covered) << "a broken record before " << it->str();
    covered = it->position() + it->length();
    int copy = (*it)[1] == "P" ? 0 : 1;
    EXPECT_EQ(std::stoi((*it)[2]), next[copy]++) << "each copy's records in the order it saved them";
  }
  EXPECT_EQ(covered, file.size());
  EXPECT_EQ(next[0], kGames + 1);
  EXPECT_EQ(next[1], kGames + 1);
}

// Two runners playing a game each and saving at the same moment.
TEST(ConcurrentSave, TwoRunnersSaveBothRecords) {
  std::string folder = MakeTempFolder();
  std::string command = std::string(VANTORISK_REPLAY) + " --data-dir " + folder + " x 1 wait:10 Esc ";
  FILE* first = popen((command + "A n n Enter >/dev/null").c_str(), "r");
  FILE* second = popen((command + "B o b Enter >/dev/null").c_str(), "r");
  pclose(first);
  pclose(second);
  std::string file = ReadBytes(folder + "/scores.dat");
  EXPECT_TRUE(file == "Ann 0 \r\nBob 0 \r\n" || file == "Bob 0 \r\nAnn 0 \r\n") << Hex(file);
}

}  // namespace
