// The score file under attack from outside: things that are not files, huge items, held locks, and the
// file taken away while the name is typed. Each ends with its exact message, the file compared afterwards.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "device/failure.h"
#include "device/screen.h"
#include "scores/scores.h"
#include "scores/text_file.h"
#include "tests/scores/score_files.h"
#include "tests/support/other_user.h"

namespace {

constexpr const char* kAccess = "Path/File access error";
const std::string kOld = "Old 1 \r\n";

const char* ActionName(Action action) {
  switch (action) {
    case Action::Ensure: return "StartUp";
    case Action::Show: return "List";
    case Action::Clear: return "Clear";
    case Action::Save: return "Save";
  }
  return "";
}

std::string Outcome(const Replay& r) {
  switch (r.outcome.kind) {
    case RunOutcome::Failure: return r.outcome.message;
    case RunOutcome::Break: return "*Break*";
    case RunOutcome::Ended: return "ended waiting for a key";
    case RunOutcome::Farewell: return "";
  }
  return "";
}

// Runs `body` with the keys in a child process and hands back its outcome, or says that it was still
// running after `seconds`: a blocked open or an endless read shows up as that, not as a hung suite.
std::string OutcomeWithin(int seconds, const std::string& keys, const std::string& folder,
                          const std::function<void()>& body) {
  int channel[2];
  if (pipe(channel) != 0) return "pipe failed";
  pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    std::string message = Outcome(RunWithKeys(keys, folder, body));
    (void)!write(channel[1], message.data(), message.size());
    _exit(0);
  }
  close(channel[1]);
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > giveUp) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
      close(channel[0]);
      return "still running after " + std::to_string(seconds) + " s";
    }
    usleep(10000);
  }
  std::string message;
  char part[256];
  for (ssize_t got; (got = read(channel[0], part, sizeof part)) > 0;)
    message.append(part, static_cast<std::size_t>(got));
  close(channel[0]);
  return message;
}

// --- Things in the file's place that are not regular files ---

enum class Thing { Fifo, LinkToZero, LinkToFull, LinkToNull, Socket };

struct ThingCase {
  Thing thing;
  Action action;
};

std::string ThingName(Thing thing) {
  switch (thing) {
    case Thing::Fifo: return "Fifo";
    case Thing::LinkToZero: return "LinkToDevZero";
    case Thing::LinkToFull: return "LinkToDevFull";
    case Thing::LinkToNull: return "LinkToDevNull";
    case Thing::Socket: return "Socket";
  }
  return "";
}

std::vector<ThingCase> EveryThingAndAction() {
  std::vector<ThingCase> cases;
  for (Thing thing : {Thing::Fifo, Thing::LinkToZero, Thing::LinkToFull, Thing::LinkToNull, Thing::Socket})
    for (Action action : {Action::Ensure, Action::Show, Action::Clear, Action::Save}) cases.push_back({thing, action});
  return cases;
}

class NotAFile : public testing::TestWithParam<ThingCase> {};

// Refused at once, as a folder in the file's place is: no open that blocks, no read without end.
TEST_P(NotAFile, IsRefusedWithoutWaiting) {
  const ThingCase& c = GetParam();
  std::string folder = MakeTempFolder();
  std::string path = folder + "/scores.dat";
  int listening = -1;
  switch (c.thing) {
    case Thing::Fifo: ASSERT_EQ(mkfifo(path.c_str(), 0666), 0); break;
    case Thing::LinkToZero: ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); break;
    case Thing::LinkToFull: ASSERT_EQ(symlink("/dev/full", path.c_str()), 0); break;
    case Thing::LinkToNull: ASSERT_EQ(symlink("/dev/null", path.c_str()), 0); break;
    case Thing::Socket: {
      // Bound through the folder's descriptor: a socket's address holds 107 bytes, fewer than a deep
      // TMPDIR's path may take.
      int at = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ASSERT_GE(at, 0) << std::strerror(errno);
      std::string through = "/proc/self/fd/" + std::to_string(at) + "/scores.dat";
      listening = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::copy(through.begin(), through.end(), address.sun_path);
      int bound = bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address);
      int why = errno;
      close(at);
      ASSERT_EQ(bound, 0) << std::strerror(why);
      break;
    }
  }
  Action action = c.action;
  EXPECT_EQ(OutcomeWithin(10, "A n n Enter", folder, [action] { Act(action); }), kAccess);
  struct stat after;
  ASSERT_EQ(lstat(path.c_str(), &after), 0);
  bool kept = c.thing == Thing::Fifo     ? S_ISFIFO(after.st_mode)
              : c.thing == Thing::Socket ? S_ISSOCK(after.st_mode)
                                         : S_ISLNK(after.st_mode);
  EXPECT_TRUE(kept) << "the thing in the file's place is left as it was";
  if (listening >= 0) close(listening);
  std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Scores, NotAFile, testing::ValuesIn(EveryThingAndAction()),
                         [](const auto& info) { return ThingName(info.param.thing) + ActionName(info.param.action); });

// --- Dangling links ---

struct LinkCase {
  const char* name;
  const char* target;  // relative to the data folder
  Action action;
  const char* message;
  std::optional<std::string> targetAfter;  // nullopt: nothing at the target
};

void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

const LinkCase kLinkCases[] = {
    // The link's folder exists: the missing file is created where the link points, as a missing file is.
    {"ToAMissingFileStartUp", "gone.dat", Action::Ensure, "", ""},
    {"ToAMissingFileClear", "gone.dat", Action::Clear, "", ""},
    {"ToAMissingFileSave", "gone.dat", Action::Save, "", "Ann 300 \r\n"},
    {"ToAMissingFileList", "gone.dat", Action::Show, "File not found", std::nullopt},
    // The folder it points into does not exist.
    {"IntoAMissingFolderStartUp", "nowhere/scores.dat", Action::Ensure, "Path not found", std::nullopt},
    {"IntoAMissingFolderSave", "nowhere/scores.dat", Action::Save, "Path not found", std::nullopt},
    {"IntoAMissingFolderList", "nowhere/scores.dat", Action::Show, "File not found", std::nullopt},
    // A link to itself.
    {"LoopStartUp", "scores.dat", Action::Ensure, "Path not found", std::nullopt},
    {"LoopList", "scores.dat", Action::Show, "Path not found", std::nullopt},
};

class DanglingLink : public testing::TestWithParam<LinkCase> {};

TEST_P(DanglingLink, GivesTheMessageThatFitsWhatHappened) {
  const LinkCase& c = GetParam();
  std::string folder = MakeTempFolder();
  ASSERT_EQ(symlink(c.target, (folder + "/scores.dat").c_str()), 0);
  Action action = c.action;
  EXPECT_EQ(Outcome(RunWithKeys("A n n Enter", folder, [action] { Act(action); })), c.message);
  std::string target = folder + "/" + c.target;
  if (std::string(c.target) == "scores.dat") {
    EXPECT_TRUE(std::filesystem::is_symlink(target)) << "the looping link is left alone";
  } else if (c.targetAfter) {
    ASSERT_TRUE(std::filesystem::exists(target)) << "created through the link";
    EXPECT_EQ(Hex(ReadBytes(target)), Hex(*c.targetAfter));
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "/scores.dat")) << "the link itself stays a link";
  } else {
    EXPECT_FALSE(std::filesystem::exists(target));
  }
  std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Scores, DanglingLink, testing::ValuesIn(kLinkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Links planted by another user ---

struct PlantedCase {
  const char* name;
  mode_t folderMode;
  bool linkByNobody;  // else by the folder's owner, this user
  bool followed;
};

const PlantedCase kPlantedCases[] = {
    {"ByAnotherInASharedFolderRefused", 01777, true, false},
    {"ByAnotherInAFolderWritableByAllRefused", 0777, true, false},
    {"ByTheOwnerInASharedFolderFollowed", 01777, false, true},
    {"ByAnotherInAPrivateFolderFollowed", 0755, true, true},
};

class PlantedLink : public testing::TestWithParam<PlantedCase> {};

// The score file as a link to a file of this user's that another user planted in the data folder.
TEST_P(PlantedLink, IsFollowedOnlyWhereNoOtherUserCouldPlantIt) {
  const PlantedCase& c = GetParam();
  std::string folder = MakeTempFolder();
  if (std::string why = WhyNotAsNobody(folder); !why.empty()) GTEST_SKIP() << why;
  std::string victim = folder + "/victim.dat", data = folder + "/data";
  WriteBytes(victim, kOld);
  ASSERT_EQ(mkdir(data.c_str(), 0700), 0);
  ASSERT_EQ(chmod(data.c_str(), c.folderMode), 0);
  ASSERT_EQ(symlink(victim.c_str(), (data + "/scores.dat").c_str()), 0);
  if (c.linkByNobody) {
    ASSERT_EQ(lchown((data + "/scores.dat").c_str(), 65534, 65534), 0);
  }
  std::string outcome = Outcome(RunWithKeys("A n n Enter", data, [] { Act(Action::Save); }));
  // Refused as a file that may not be opened is, with the table's message.
  EXPECT_EQ(outcome, c.followed ? "" : kAccess);
  EXPECT_EQ(Hex(ReadBytes(victim)), Hex(c.followed ? kOld + "Ann 300 \r\n" : kOld));
  EXPECT_TRUE(std::filesystem::is_symlink(data + "/scores.dat")) << "the link itself is left as it is";
  std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Scores, PlantedLink, testing::ValuesIn(kPlantedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Items longer than a string holds ---

struct LongItemCase {
  const char* name;
  std::string file;
  std::size_t itemLength;  // 0: the read fails with "Out of string space"
};

void PrintTo(const LongItemCase& c, std::ostream* out) { *out << c.name; }

std::string Letters(std::size_t n) { return std::string(n, 'A'); }

const LongItemCase kLongItemCases[] = {
    {"UnquotedLongest", Letters(kLongestItem) + "\r\n", kLongestItem},
    {"UnquotedOneMore", Letters(kLongestItem + 1) + "\r\n", 0},
    {"QuotedLongest", "\"" + Letters(kLongestItem) + "\"\r\n", kLongestItem},
    {"QuotedOneMore", "\"" + Letters(kLongestItem + 1) + "\"\r\n", 0},
    // Dropped bytes are not held: NULs and line feeds inside the item do not count.
    {"DroppedBytesDoNotCount", Letters(kLongestItem - 1) + std::string(100, '\0') + "\n\nA\r\n", kLongestItem},
    {"WithoutLineEnd", Letters(kLongestItem + 1), 0},
    // The blanks the trimming removes do not count; those inside the item do.
    {"LongestThenTrailingBlank", Letters(kLongestItem) + " \r\n", kLongestItem},
    {"LongestThenManyTrailingBlanks", Letters(kLongestItem) + std::string(40000, ' ') + "\r\n", kLongestItem},
    {"LeadingTabsAndSpacesThenLongest", "\t \t" + Letters(kLongestItem) + "\r\n", kLongestItem},
    {"InnerBlankCounts", Letters(kLongestItem - 1) + " A\r\n", 0},
    {"InnerBlankAtTheLongest", Letters(kLongestItem - 2) + " A \r\n", kLongestItem},
};

class LongItem : public testing::TestWithParam<LongItemCase> {};

TEST_P(LongItem, EndsWithOutOfStringSpaceBeyondTheLongest) {
  const LongItemCase& c = GetParam();
  std::string folder = MakeTempFolder();
  std::string path = folder + "/scores.dat";
  WriteBytes(path, c.file);
  std::string failure;
  std::size_t length = 0;
  {
    TextFile file = OpenTextFile(path, TextFileMode::Input);
    try {
      length = FileReadItem(file).size();
    } catch (const RunFailure& f) {
      failure = f.message;
    }
  }
  EXPECT_EQ(failure, c.itemLength == 0 ? "Out of string space" : "");
  EXPECT_EQ(length, c.itemLength);
  EXPECT_EQ(ReadBytes(path), c.file) << "reading never changes the file";
  std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Scores, LongItem, testing::ValuesIn(kLongItemCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The file taken away or replaced while the name is typed ---

enum class Meddle { Delete, ReplaceByMove, RenameFolder, ReplaceByFifo, ReplaceByFolder, Truncate };

struct MeddleCase {
  const char* name;
  Meddle meddle;
  const char* message;
  std::optional<std::string> fileAfter;  // at the score file's path; nullopt: nothing there
};

void PrintTo(const MeddleCase& c, std::ostream* out) { *out << c.name; }

const MeddleCase kMeddleCases[] = {
    {"Deleted", Meddle::Delete, "", "Ann 300 \r\n"},
    {"ReplacedByMove", Meddle::ReplaceByMove, "", "New 5 \r\nAnn 300 \r\n"},
    {"FolderRenamed", Meddle::RenameFolder, "Path not found", std::nullopt},
    {"ReplacedByFifo", Meddle::ReplaceByFifo, kAccess, std::nullopt},
    {"ReplacedByFolder", Meddle::ReplaceByFolder, kAccess, std::nullopt},
    {"Emptied", Meddle::Truncate, "", "Ann 300 \r\n"},
};

class MeddledWhileTyping : public testing::TestWithParam<MeddleCase> {};

std::function<void()> meddling;

// Acts once, on the echo of the name's first letter: after the open, between two keys of the prompt.
void MeddleOnFirstLetter(int, int, std::string_view text) {
  if (text == "A" && meddling) {
    meddling();
    meddling = nullptr;
  }
}

TEST_P(MeddledWhileTyping, RecordGoesWhereThePathPointsAtWriteTimeOrTheRunEnds) {
  const MeddleCase& c = GetParam();
  std::string root = MakeTempFolder();
  std::string folder = root + "/data", moved = root + "/moved";
  std::string path = folder + "/scores.dat";
  mkdir(folder.c_str(), 0755);
  WriteBytes(path, kOld);
  meddling = [&] {
    switch (c.meddle) {
      case Meddle::Delete: unlink(path.c_str()); break;
      case Meddle::ReplaceByMove:
        WriteBytes(folder + "/new.dat", "New 5 \r\n");
        rename((folder + "/new.dat").c_str(), path.c_str());
        break;
      case Meddle::RenameFolder: rename(folder.c_str(), moved.c_str()); break;
      case Meddle::ReplaceByFifo:
        unlink(path.c_str());
        mkfifo(path.c_str(), 0666);
        break;
      case Meddle::ReplaceByFolder:
        unlink(path.c_str());
        mkdir(path.c_str(), 0755);
        break;
      case Meddle::Truncate:
        // In the run's own process: a failure shows here, and in the file's bytes below.
        if (truncate(path.c_str(), 0) != 0) std::perror("the file could not be emptied");
        break;
    }
  };
  std::string message = OutcomeWithin(10, "A n n Enter", folder, [] {
    SetTextWriteHook(MeddleOnFirstLetter);
    Act(Action::Save);
  });
  meddling = nullptr;
  EXPECT_EQ(message, c.message);
  if (c.meddle == Meddle::RenameFolder) {
    EXPECT_EQ(Hex(ReadBytes(moved + "/scores.dat")), Hex(kOld)) << "the moved file is not written";
    EXPECT_FALSE(std::filesystem::exists(folder)) << "no folder made in its old place";
  } else if (c.meddle == Meddle::ReplaceByFifo || c.meddle == Meddle::ReplaceByFolder) {
    EXPECT_FALSE(std::filesystem::is_regular_file(path));
  } else {
    ASSERT_TRUE(std::filesystem::is_regular_file(path));
    EXPECT_EQ(Hex(ReadBytes(path)), Hex(*c.fileAfter));
  }
  std::filesystem::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(Scores, MeddledWhileTyping, testing::ValuesIn(kMeddleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Another program holding a lock on the file ---

// Holds an exclusive lock on `path` through a description of its own, as another program would.
struct HeldLock {
  int fd;
  explicit HeldLock(const std::string& path) : fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) { flock(fd, LOCK_EX); }
  ~HeldLock() { close(fd); }
};

// Another program, flock(1), holding a lock of the given kind (-s shared, -x exclusive) until it is killed.
struct OtherProgramsLock {
  pid_t holder = -1;
  OtherProgramsLock(const std::string& path, const char* kind) {
    holder = fork();
    if (holder == 0) {
      // A group of its own, so that the sleep under it goes too; no stream of the test's kept open.
      setpgid(0, 0);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      execlp("flock", "flock", kind, "-o", path.c_str(), "sleep", "60", static_cast<char*>(nullptr));
      _exit(127);
    }
    // It holds the lock once an exclusive one can no longer be had.
    for (int i = 0; i < 2000; ++i) {
      int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      bool taken = flock(fd, LOCK_EX | LOCK_NB) != 0;
      close(fd);
      if (taken) return;
      usleep(1000);
    }
  }
  bool Holds() const { return holder > 0 && waitpid(holder, nullptr, WNOHANG) == 0; }
  ~OtherProgramsLock() {
    if (holder <= 0) return;
    kill(-holder, SIGKILL);
    waitpid(holder, nullptr, 0);
  }
};

// Returns once another process holds a lock on `path` (or after 0.2 s).
void AwaitOthersLock(const std::string& path) {
  for (int i = 0; i < 200; ++i) {
    int fd = open(path.c_str(), O_RDONLY);
    bool taken = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    if (taken) return;
    usleep(1000);
  }
}

TEST(HeldLock, SaveAndClearWaitABoundedTimeThenEndWithPermissionDenied) {
  for (Action action : {Action::Save, Action::Clear}) {
    SCOPED_TRACE(ActionName(action));
    std::string folder = MakeTempFolder();
    std::string path = folder + "/scores.dat";
    WriteBytes(path, kOld);
    HeldLock held(path);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(OutcomeWithin(20, "A n n Enter", folder, [action] { Act(action); }), "Permission denied");
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waited, kLockWaitSeconds) << "gave up before the lock wait was over";
    EXPECT_EQ(Hex(ReadBytes(path)), Hex(kOld));
    std::filesystem::remove_all(folder);
  }
}

// The save's lock admits no one beside it: a reader's shared lock held by another program holds the
// save off as an exclusive one does.
TEST(HeldLock, AnotherProgramsSharedLockHoldsTheSaveOffToo) {
  if (system("command -v flock >/dev/null 2>&1") != 0) GTEST_SKIP() << "flock(1) from util-linux is not installed";
  for (const char* kind : {"-s", "-x"}) {
    SCOPED_TRACE(std::string("flock ") + kind);
    std::string folder = MakeTempFolder();
    std::string path = folder + "/scores.dat";
    WriteBytes(path, kOld);
    OtherProgramsLock held(path, kind);
    ASSERT_TRUE(held.Holds()) << "flock " << kind << " did not start";
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(OutcomeWithin(20, "A n n Enter", folder, [] { Act(Action::Save); }), "Permission denied")
        << "the save went ahead beside another program's lock";
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waited, kLockWaitSeconds) << "gave up before the lock wait was over";
    EXPECT_EQ(Hex(ReadBytes(path)), Hex(kOld));
    std::filesystem::remove_all(folder);
  }
}

TEST(HeldLock, LockLetGoDuringTheWaitSavesTheRecord) {
  std::string folder = MakeTempFolder();
  std::string path = folder + "/scores.dat";
  WriteBytes(path, kOld);
  pid_t holder = fork();
  if (holder == 0) {
    HeldLock held(path);
    usleep(300000);
    _exit(0);
  }
  AwaitOthersLock(path);
  EXPECT_EQ(OutcomeWithin(20, "A n n Enter", folder, [] { Act(Action::Save); }), "");
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(Hex(ReadBytes(path)), Hex(kOld + "Ann 300 \r\n"));
  std::filesystem::remove_all(folder);
}

// Another program that holds the lock, puts a new file in the old one's place and then lets go: the record
// goes into the file the path names once the lock is had, not into the one taken away.
TEST(HeldLock, FileReplacedDuringTheWaitTakesTheRecord) {
  std::string folder = MakeTempFolder();
  std::string path = folder + "/scores.dat";
  WriteBytes(path, kOld);
  WriteBytes(folder + "/new.dat", "New 5 \r\n");
  pid_t holder = fork();
  if (holder == 0) {
    HeldLock held(path);
    usleep(300000);
    rename((folder + "/new.dat").c_str(), path.c_str());
    _exit(0);
  }
  AwaitOthersLock(path);
  EXPECT_EQ(OutcomeWithin(20, "A n n Enter", folder, [] { Act(Action::Save); }), "");
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(Hex(ReadBytes(path)), Hex("New 5 \r\nAnn 300 \r\n")) << "the record went into the file taken away";
  std::filesystem::remove_all(folder);
}

}  // namespace
