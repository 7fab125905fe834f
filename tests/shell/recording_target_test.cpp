// Where the runner's --record may write: never over the score file, and into a FIFO without losing a line.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/replay.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

int Shell(const std::string& command) {
  int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

class RecordingTarget : public ::testing::Test {
 protected:
  std::string folder = MakeTempFolder();
  void TearDown() override { std::filesystem::remove_all(folder); }
  // The runner in `folder`, its stderr in err.txt.
  int Runner(const std::string& arguments) {
    return Shell("cd '" + folder + "' && '" VANTORISK_REPLAY "' --data-dir data " + arguments +
                 " >out.txt 2>err.txt </dev/null");
  }
};

// The same file by its own name, a relative path, a link or a hard link: refused, its bytes untouched.
TEST_F(RecordingTarget, TheScoreFileByAnyNameIsRefusedAndKept) {
  const std::string scores = "Ann 100 \r\nBob 200 \r\n";
  std::filesystem::create_directories(folder + "/data");
  std::ofstream(folder + "/data/scores.dat", std::ios::binary) << scores;
  std::filesystem::create_symlink("data/scores.dat", folder + "/link.keys");
  std::filesystem::create_hard_link(folder + "/data/scores.dat", folder + "/hard.keys");
  for (const char* name : {"data/scores.dat", "./data/../data/scores.dat", "link.keys", "hard.keys"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Runner(std::string("--record ") + name + " 1 Esc 4"), 2);
    std::string err = ReadAll(folder + "/err.txt");
    EXPECT_NE(err.find(std::string("cannot write the recording '") + name + "': it is the score file"),
              std::string::npos)
        << err;
    EXPECT_EQ(ReadAll(folder + "/data/scores.dat"), scores) << "the score file is as it was";
  }
  // A score file not there yet is the recording's file all the same once the recording makes it.
  std::filesystem::remove(folder + "/data/scores.dat");
  EXPECT_EQ(Runner("--record data/scores.dat 4"), 2);
  EXPECT_EQ(ReadAll(folder + "/data/scores.dat"), "") << "no recording header in the score file";
  // Another file beside it is recorded as before.
  std::filesystem::remove(folder + "/data/scores.dat");
  EXPECT_EQ(Runner("--record data/other.keys 4"), 0) << ReadAll(folder + "/err.txt");
  EXPECT_NE(ReadAll(folder + "/data/other.keys").find(" 4\n"), std::string::npos);
}

// What a FIFO's reader gets is the very recording a regular file gets, whether the reader was there first
// or came after the runner said it waits for one.
TEST_F(RecordingTarget, AFifoGetsTheWholeRecording) {
  const std::string script = "x 1 Left Up Esc A n n Enter 2 x 4";
  std::filesystem::create_directories(folder + "/data");
  ASSERT_EQ(Runner("--record plain.keys " + script), 0) << ReadAll(folder + "/err.txt");
  std::string expected = ReadAll(folder + "/plain.keys");
  ASSERT_NE(expected.find(" Close\n"), std::string::npos) << expected;
  ASSERT_EQ(mkfifo((folder + "/pipe.keys").c_str(), 0600), 0);
  for (int trial = 0; trial < 10; ++trial) {
    SCOPED_TRACE("reader first, trial " + std::to_string(trial));
    std::filesystem::remove_all(folder + "/data");
    std::filesystem::create_directories(folder + "/data");
    // The reader blocks in its open until the runner opens the FIFO for writing.
    std::thread reader([&] { Shell("cat '" + folder + "/pipe.keys' >'" + folder + "/got.keys'"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(trial * 5));
    EXPECT_EQ(Runner("--record pipe.keys " + script), 0) << ReadAll(folder + "/err.txt");
    reader.join();
    EXPECT_EQ(ReadAll(folder + "/got.keys"), expected);
  }
  // No reader: the runner says it waits, and the reader that comes later gets it all.
  std::filesystem::remove_all(folder + "/data");
  std::filesystem::create_directories(folder + "/data");
  std::filesystem::remove(folder + "/err.txt");
  std::thread runner([&] { EXPECT_EQ(Runner("--record pipe.keys " + script), 0); });
  std::string err;
  for (int wait = 0; wait < 1000 && err.find("waiting for one") == std::string::npos; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    err = ReadAll(folder + "/err.txt");
  }
  EXPECT_NE(err.find("the recording 'pipe.keys' is a FIFO without a reader; waiting for one"), std::string::npos)
      << err;
  EXPECT_EQ(Shell("cat '" + folder + "/pipe.keys' >'" + folder + "/late.keys'"), 0);
  runner.join();
  EXPECT_EQ(ReadAll(folder + "/late.keys"), expected);
}

}  // namespace
