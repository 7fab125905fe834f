// The runner under faults from outside the program: resource limits on its process, things in the score
// file's place, memory running out. Each ends with its report, the score file compared afterwards.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <fcntl.h>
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
#include <string>
#include <vector>

#include "device/headless/headless.h"
#include "device/input.h"
#include "device/journal.h"
#include "device/keys/key_script.h"
#include "device/screen.h"
#include "device/shown.h"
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

// The presses a keys file gives, as the runner reads it, or the reason it does not.
struct ReadBack {
  bool read = false;
  std::string error, note;
  KeyScript script;
};

ReadBack ReadRecording(const std::string& path) {
  ReadBack back;
  std::string text;
  back.read =
      ReadKeysFile(path, "recording", text, back.error, back.note) && ParseKeyScript({text}, back.script, back.error);
  return back;
}

int CountLines(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A file-size limit met by the recording at every byte of it: the run goes on to its ending (the
// score saved), the recording ends with one message at a whole line, and reads back as the presses
// before it.
TEST(RunnerUnderLimits, FileSizeLimitAtEveryByteOfARecordingKeepsItsWholeLines) {
  const std::string keys = "x 1 Esc A B Backspace C Backspace D Backspace E Backspace n n Enter 2 x 4";
  std::string folder = MakeTempFolder();
  RunnerRun full = RunRunner("", "--data-dir '" + folder + "' --record '" + folder + "/full.keys' " + keys);
  ASSERT_EQ(full.status, 0) << full.output;
  std::string whole = ReadBytes(folder + "/full.keys");
  ReadBack all = ReadRecording(folder + "/full.keys");
  ASSERT_TRUE(all.read) << all.error;
  const std::size_t header = std::string(kRecordingHeader).size();
  int refused = 0, madeUp = 0, torn = 0, wrongEnd = 0;
  for (std::size_t limit = header; limit < whole.size(); ++limit) {
    std::filesystem::remove(folder + "/scores.dat");
    std::string cut = folder + "/cut.keys";
    RunnerRun run = RunRunner("prlimit --fsize=" + std::to_string(limit),
                              "--data-dir '" + folder + "' --record '" + cut + "' " + keys);
    std::string text = ReadBytes(cut);
    ReadBack back = ReadRecording(cut);
    if (run.status != 0 || LastLine(run.output) != LastLine(full.output) || CountLines(run.output, "stops here") != 1 ||
        ReadBytes(folder + "/scores.dat") != "Ann 0 \r\n") {
      if (wrongEnd++ == 0) ADD_FAILURE() << "limit " << limit << ": status " << run.status << "\n" << run.output;
    }
    if (!back.read) {
      if (refused++ == 0) ADD_FAILURE() << "limit " << limit << ": " << back.error;
      continue;
    }
    if ((text.empty() || text.back() != '\n' || !back.note.empty()) && torn++ == 0)
      ADD_FAILURE() << "limit " << limit << " left a line cut short:\n" << text;
    bool prefix = back.script.events.size() < all.script.events.size();
    for (std::size_t i = 0; prefix && i < back.script.events.size(); ++i)
      prefix = back.script.events[i].press == all.script.events[i].press &&
               back.script.events[i].step == all.script.events[i].step;
    if (!prefix && madeUp++ == 0) ADD_FAILURE() << "limit " << limit << " gives presses never made:\n" << text;
  }
  std::size_t points = whole.size() - header;
  EXPECT_EQ(refused, 0) << "recordings refused of " << points << " limits";
  EXPECT_EQ(madeUp, 0) << "recordings with a press never made of " << points << " limits";
  EXPECT_EQ(torn, 0) << "recordings ending in a line cut short of " << points << " limits";
  EXPECT_EQ(wrongEnd, 0) << "runs that did not end as the whole one did of " << points << " limits";
  std::filesystem::remove_all(folder);
}

// A screenshot or a frame that a file-size limit cuts short is taken away again, not left as half a
// picture; the run says so and fails.
TEST(RunnerUnderLimits, FileSizeLimitAtAScreenshotLeavesNoPartOfIt) {
  std::string folder = MakeTempFolder();
  RunnerRun run = RunRunner("prlimit --fsize=1000", "--data-dir '" + folder + "' --screenshot '" + folder +
                                                        "/shot.png' --frames '" + folder + "/frames' x wait:1 4");
  EXPECT_EQ(run.signal, 0) << "the runner was killed by signal " << run.signal;
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find(Shown(folder + "/shot.png") + ": File too large"), std::string::npos) << run.output;
  EXPECT_FALSE(std::filesystem::exists(folder + "/shot.png")) << "a cut screenshot was left";
  int frames = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder + "/frames")) {
    ++frames;
    ADD_FAILURE() << "a cut frame was left: " << entry.path() << ", " << std::filesystem::file_size(entry.path())
                  << " bytes";
  }
  EXPECT_EQ(frames, 0);
  std::filesystem::remove_all(folder);
}

// A recording into a pipe whose reader went away: the write fails as on a full disk, the runner's
// SIGPIPE notwithstanding, and the game plays on to the score saved.
TEST(RunnerUnderLimits, RecordingIntoAPipeWhoseReaderWentAwayEndsTheRecordingOnly) {
  std::string folder = MakeTempFolder();
  std::string keys = "x 1 Esc";
  for (int i = 0; i < 200; ++i) keys += " A Backspace";  // more than the pipe holds
  keys += " A n n Enter 4";
  std::vector<std::string> arguments = {VANTORISK_REPLAY, "--data-dir", folder, "--record", "/dev/fd/9"};
  for (std::size_t at = 0, space; at < keys.size(); at = space + 1) {
    space = keys.find(' ', at);
    if (space == std::string::npos) space = keys.size();
    arguments.push_back(keys.substr(at, space - at));
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::string out = folder + "/out.txt", err = folder + "/err.txt";
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  fcntl(ends[0], F_SETPIPE_SZ, 4096);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The runner meets the signal as a shell would give it: not ignored.
    signal(SIGPIPE, SIG_DFL);
    close(ends[0]);
    dup2(ends[1], 9);
    if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(126);
    execv(VANTORISK_REPLAY, argv.data());
    _exit(127);
  }
  close(ends[1]);
  // The reader takes the first lines, then goes away while the runner waits for the pipe to drain.
  std::string header(std::string(kRecordingHeader).size(), '\0');
  std::size_t got = 0;
  while (got < header.size()) {
    ssize_t n = read(ends[0], header.data() + got, header.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  EXPECT_EQ(header, kRecordingHeader);
  close(ends[0]);
  int raw = 0;
  ASSERT_EQ(waitpid(child, &raw, 0), child);
  EXPECT_FALSE(WIFSIGNALED(raw)) << "the runner was killed by signal " << WTERMSIG(raw);
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << ReadBytes(err);
  EXPECT_EQ(LastLine(ReadBytes(out)), "ended: farewell");
  EXPECT_EQ(ReadBytes(err), "vantorisk: the recording '/dev/fd/9' stops here: Broken pipe\n");
  EXPECT_EQ(ReadBytes(folder + "/scores.dat"), "Ann 0 \r\n");
  std::filesystem::remove_all(folder);
}

// The smallest address-space limit, in KiB, under which the system's loader starts the runner at all
// (below it, exit status 127 before the program's first instruction).
long SmallestStartingLimit() {
  for (long kib = 2048; kib < 65536; kib += 32) {
    if (RunRunner("prlimit --as=" + std::to_string(kib * 1024), "--version").status != 127) return kib;
  }
  return -1;
}

// Memory exhausted at every point of a run the limits reach: from the start, through a game and a save,
// and while a large keys file is read. Each run ends with "Out of memory" or as it would have, status 0,
// never std::terminate; the score file holds the old record, or the old and the new one whole.
TEST(RunnerUnderLimits, AddressSpaceLimitsSweptAcrossARunEndOutOfMemoryOrAsUsual) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer maps terabytes of shadow memory: a runner under a few MB cannot start";
#endif
  long start = SmallestStartingLimit();
  ASSERT_GT(start, 0) << "the runner does not start under 64 MB";
  std::string folder = MakeTempFolder();
  {
    std::ofstream keys(folder + "/large.keys", std::ios::binary);
    keys << "x 1 Down Esc A n n Enter 2 x 4\n";
    for (int i = 0; i < 300000; ++i) keys << "Shift\n";
  }
  struct Sweep {
    const char* what;
    std::string arguments;
    long step, span;  // KiB
  } sweeps[] = {
      {"a game and a save", "--transcript x 1 Down Esc A n n Enter 2 x 4", 16, 1536},
      {"a large keys file", "--keys-file '" + folder + "/large.keys'", 256, 16384},
  };
  for (const Sweep& sweep : sweeps) {
    SCOPED_TRACE(sweep.what);
    int outOfMemory = 0, asUsual = 0, wrong = 0;
    for (long kib = start; kib <= start + sweep.span; kib += sweep.step) {
      WriteBytes(folder + "/scores.dat", kOld);
      RunnerRun run =
          RunRunner("prlimit --as=" + std::to_string(kib * 1024), "--data-dir '" + folder + "' " + sweep.arguments);
      std::string end = LastLine(run.output), scores = ReadBytes(folder + "/scores.dat");
      bool ended = end == "ended: failure: Out of memory" || end == "ended: farewell";
      if (run.signal != 0 || run.status != 0 || !ended || (scores != kOld && scores != kOld + "Ann 0 \r\n")) {
        if (wrong++ == 0)
          ADD_FAILURE() << "under " << kib << " KiB: signal " << run.signal << ", status " << run.status << ", scores '"
                        << Hex(scores) << "'\n"
                        << run.output.substr(run.output.size() > 2000 ? run.output.size() - 2000 : 0);
      }
      // Once the run has drawn, the report is drawn too, in the memory kept back for it.
      bool drew = run.output.find("text ") != std::string::npos;
      if (end == "ended: failure: Out of memory" && drew &&
          run.output.find(": Out of memory in module VANTORIS at address ") == std::string::npos && wrong++ == 0)
        ADD_FAILURE() << "under " << kib << " KiB the report was not drawn:\n" << run.output;
      if (end == "ended: failure: Out of memory") ++outOfMemory;
      if (end == "ended: farewell") ++asUsual;
    }
    EXPECT_EQ(wrong, 0) << "runs that did not end with Out of memory or as usual";
    // The sweep reaches from too little memory to enough.
    EXPECT_GT(outOfMemory, 0);
    EXPECT_GT(asUsual, 0);
  }
  std::filesystem::remove_all(folder);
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
