// The runner under faults from outside the program: resource limits on its process, things in the score
// file's place, memory running out. Each ends with its report, the score file compared afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <regex>

#include "device/headless/headless.h"
#include "device/host/key_script.h"
#include "device/input.h"
#include "device/screen.h"
#include "scores/scores.h"
#include "tests/scores/score_files.h"

namespace {

const std::string kOld = "Old 1 \r\n";

struct RunnerRun {
  int status = -1;  // the exit status; -1 when killed by a signal
  int signal = 0;
  std::string output;  // stdout and stderr together
};

// The runner, started through the shell as `prefix runner arguments`, its output through a pipe (a
// file-size limit on the runner would cut a file short, never a pipe).
RunnerRun RunRunner(const std::string& prefix, const std::string& arguments) {
  std::string command = prefix + " '" VANTORISK_REPLAY "' " + arguments + " 2>&1 </dev/null";
  RunnerRun run;
  FILE* runner = popen(command.c_str(), "r");
  if (!runner) return run;
  char part[4096];
  for (std::size_t got; (got = fread(part, 1, sizeof part, runner)) > 0;) run.output.append(part, got);
  int raw = pclose(runner);
  if (WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) run.signal = WTERMSIG(raw);
  return run;
}

std::string LastLine(const std::string& output) {
  std::size_t end = output.size() && output.back() == '\n' ? output.size() - 1 : output.size();
  std::size_t start = output.rfind('\n', end - 1);
  return output.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

// A file-size limit reached while the record is written: without SIGXFSZ ignored by the runner itself
// the process dies part way ("Ann " left in the file); with it the write fails and is rolled back.
TEST(RunnerUnderLimits, FileSizeLimitAtSaveEndsWithDiskFullAndTheFileAsItWas) {
  // The runner must meet the signal as the test process has it: not ignored, not blocked.
  struct sigaction disposition;
  ASSERT_EQ(sigaction(SIGXFSZ, nullptr, &disposition), 0);
  ASSERT_EQ(disposition.sa_handler, SIG_DFL) << "SIGXFSZ is ignored in the test process";
  sigset_t blocked;
  sigprocmask(SIG_BLOCK, nullptr, &blocked);
  ASSERT_FALSE(sigismember(&blocked, SIGXFSZ)) << "SIGXFSZ is blocked in the test process";

  std::string folder = MakeTempFolder();
  WriteBytes(folder + "/scores.dat", kOld);
  RunnerRun run = RunRunner("prlimit --fsize=12", "--data-dir '" + folder + "' x 1 wait:10 Esc A n n Enter");
  EXPECT_EQ(run.signal, 0) << "the runner was killed by signal " << run.signal;
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(LastLine(run.output), "ended: failure: Disk full") << run.output;
  EXPECT_EQ(Hex(ReadBytes(folder + "/scores.dat")), Hex(kOld));
  std::filesystem::remove_all(folder);
}

// One 300 MB item under a 500 MB address-space limit: the list stops at the longest string, long before
// memory runs out, and never aborts.
TEST(RunnerUnderLimits, HugeItemUnderAnAddressSpaceLimitEndsWithOutOfStringSpace) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer maps terabytes of shadow memory: a runner under a 500 MB limit cannot start";
#endif
  std::string folder = MakeTempFolder();
  std::string path = folder + "/scores.dat";
  constexpr std::size_t kChunk = 1 << 20, kChunks = 300;
  {
    std::ofstream file(path, std::ios::binary);
    std::string chunk(kChunk, 'A');
    for (std::size_t i = 0; i < kChunks; ++i) file.write(chunk.data(), chunk.size());
  }
  RunnerRun run = RunRunner("prlimit --as=524288000", "--data-dir '" + folder + "' x 2");
  EXPECT_EQ(run.signal, 0) << "the runner was killed by signal " << run.signal;
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(LastLine(run.output), "ended: failure: Out of string space") << run.output.substr(0, 2000);
  // Every byte still an A: the list never writes.
  std::ifstream file(path, std::ios::binary);
  std::string chunk(kChunk, '\0');
  std::size_t same = 0;
  while (file.read(chunk.data(), chunk.size()) || file.gcount() > 0) {
    same += static_cast<std::size_t>(std::count(chunk.begin(), chunk.begin() + file.gcount(), 'A'));
  }
  EXPECT_EQ(same, kChunk * kChunks);
  std::filesystem::remove_all(folder);
}

// Things in the score file's place end the real runner at start-up, at once, however long it may wait.
TEST(RunnerUnderLimits, FifoOrDeviceInTheFilesPlaceEndsAtStartUpWithoutWaiting) {
  for (const char* thing : {"fifo", "/dev/zero", "/dev/urandom"}) {
    SCOPED_TRACE(thing);
    std::string folder = MakeTempFolder();
    std::string path = folder + "/scores.dat";
    if (std::string(thing) == "fifo")
      ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
    else
      ASSERT_EQ(symlink(thing, path.c_str()), 0);
    RunnerRun run = RunRunner("timeout -s KILL 20", "--data-dir '" + folder + "' --transcript x 2 x 4");
    EXPECT_EQ(run.signal, 0) << "still running after 20 s";
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(std::regex_match(run.output, std::regex("text 2,1: Path/File access error in module VANTORIS at "
                                                        "address [0-9A-F]{4}:[0-9A-F]{4}\n"
                                                        "text 4,1: Hit any key to return to system\n"
                                                        "ended: failure: Path/File access error\n")))
        << run.output;
    std::filesystem::remove_all(folder);
  }
}

bool outOfMemoryThrown = false;

// Stands in for an allocation that fails: the first write of the menu's second line throws as new does.
void FailAllocationAtTheMenu(int, int, std::string_view text) {
  if (text == "2 SCORES" && !outOfMemoryThrown) {
    outOfMemoryThrown = true;
    throw std::bad_alloc();
  }
}

TEST(RunnerUnderLimits, MemoryRunningOutEndsWithTheOutOfMemoryReport) {
  std::string folder = MakeTempFolder();
  KeyScript keys;
  std::string error;
  ASSERT_TRUE(ParseKeyScript({"x"}, keys, error)) << error;
  ResetScreen();
  ResetInput();
  HeadlessSetFramesFolder("");
  HeadlessLoad(std::move(keys));
  SetDataFolder(folder);
  outOfMemoryThrown = false;
  SetTextWriteHook(FailAllocationAtTheMenu);
  RunOutcome outcome = RunProgram();
  SetTextWriteHook(nullptr);
  EXPECT_TRUE(outOfMemoryThrown);
  EXPECT_EQ(outcome.kind, RunOutcome::Failure);
  EXPECT_EQ(outcome.message, "Out of memory");
  EXPECT_TRUE(std::regex_match(outcome.report,
                               std::regex("Out of memory in module VANTORIS at address [0-9A-F]{4}:[0-9A-F]{4}")))
      << outcome.report;
  EXPECT_EQ(ReadBytes(folder + "/scores.dat"), "");
  std::filesystem::remove_all(folder);
}

}  // namespace
