// Each failure a real file system can give, with its exact message and the score file afterwards.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "scores/scores.h"
#include "tests/scores/score_files.h"
#include "tests/support/other_user.h"

namespace {

constexpr const char* kAccess = "Path/File access error";
const std::string kOld = "Old 1 \r\n";

enum class Setup {
  MissingFolder,
  MissingFile,
  ReadOnlyFile,    // 0444, run as nobody
  WriteOnlyFile,   // 0222, run as nobody
  NoCreateRights,  // a folder nobody may not write in
  FolderInPlace,   // scores.dat is a folder
  ReadOnlyMedium,  // a file system mounted read-only, the file on it
  ReadOnlyMediumNoFile,
  NoFreeEntry,        // a file system without a free inode
  FullMedium,         // the file ends on the last free page
  FullMediumPartWay,  // four bytes left on the last page: the record would be cut short
  FullAtFlush,        // the write lands in the cache; the disk fills only when the close flushes it
  FileSizeLimit,      // RLIMIT_FSIZE four bytes past the file
  TooManyOpenFiles,   // RLIMIT_NOFILE at the next descriptor
};

struct FaultCase {
  const char* name;
  Setup setup;
  Action action;
  const char* message;                   // "" when the action succeeds
  std::optional<std::string> fileAfter;  // nullopt: no file at all
};

// Filler for the small file systems: whole records up to `size` bytes.
std::string RecordsOf(std::size_t size) {
  std::string file;
  while (file.size() + 8 <= size) file += kOld;
  if (file.size() < size) file.insert(0, std::string(size - file.size(), 'O'));  // a longer first name
  return file;
}

const std::string kFullPage = RecordsOf(4096);
const std::string kAlmostFullPage = RecordsOf(4092);
// Sixteen blocks ending in the end-of-text mark: the record goes over it and on into a block that
// lies in a hole of the loop device's image.
const std::string kBlocksToTheMark = RecordsOf(65535) + "\x1A";

const FaultCase kFaultCases[] = {
    {"MissingFolderAtStartUp", Setup::MissingFolder, Action::Ensure, "Path not found", std::nullopt},
    {"MissingFolderList", Setup::MissingFolder, Action::Show, "Path not found", std::nullopt},
    {"MissingFolderClear", Setup::MissingFolder, Action::Clear, "Path not found", std::nullopt},
    {"MissingFolderSave", Setup::MissingFolder, Action::Save, "Path not found", std::nullopt},
    {"MissingFileList", Setup::MissingFile, Action::Show, "File not found", std::nullopt},
    {"MissingFileStartUp", Setup::MissingFile, Action::Ensure, "", ""},
    {"MissingFileClear", Setup::MissingFile, Action::Clear, "", ""},
    {"MissingFileSave", Setup::MissingFile, Action::Save, "", "Ann 300 \r\n"},
    {"ReadOnlyFileStartUp", Setup::ReadOnlyFile, Action::Ensure, kAccess, kOld},
    {"ReadOnlyFileList", Setup::ReadOnlyFile, Action::Show, "", kOld},
    {"ReadOnlyFileClear", Setup::ReadOnlyFile, Action::Clear, kAccess, kOld},
    {"ReadOnlyFileSave", Setup::ReadOnlyFile, Action::Save, kAccess, kOld},
    {"WriteOnlyFileStartUp", Setup::WriteOnlyFile, Action::Ensure, kAccess, kOld},
    {"WriteOnlyFileSave", Setup::WriteOnlyFile, Action::Save, kAccess, kOld},
    {"WriteOnlyFileList", Setup::WriteOnlyFile, Action::Show, kAccess, kOld},
    {"WriteOnlyFileClear", Setup::WriteOnlyFile, Action::Clear, "", ""},
    {"NoCreateRightsStartUp", Setup::NoCreateRights, Action::Ensure, kAccess, std::nullopt},
    {"NoCreateRightsClear", Setup::NoCreateRights, Action::Clear, kAccess, std::nullopt},
    {"NoCreateRightsSave", Setup::NoCreateRights, Action::Save, kAccess, std::nullopt},
    {"NoCreateRightsList", Setup::NoCreateRights, Action::Show, "File not found", std::nullopt},
    {"FolderInPlaceStartUp", Setup::FolderInPlace, Action::Ensure, kAccess, std::nullopt},
    {"FolderInPlaceList", Setup::FolderInPlace, Action::Show, kAccess, std::nullopt},
    {"FolderInPlaceClear", Setup::FolderInPlace, Action::Clear, kAccess, std::nullopt},
    {"FolderInPlaceSave", Setup::FolderInPlace, Action::Save, kAccess, std::nullopt},
    {"ReadOnlyMediumStartUp", Setup::ReadOnlyMedium, Action::Ensure, "Permission denied", kOld},
    {"ReadOnlyMediumList", Setup::ReadOnlyMedium, Action::Show, "", kOld},
    {"ReadOnlyMediumClear", Setup::ReadOnlyMedium, Action::Clear, "Permission denied", kOld},
    {"ReadOnlyMediumSave", Setup::ReadOnlyMedium, Action::Save, "Permission denied", kOld},
    {"ReadOnlyMediumCreate", Setup::ReadOnlyMediumNoFile, Action::Ensure, "Permission denied", std::nullopt},
    {"ReadOnlyMediumCreateClear", Setup::ReadOnlyMediumNoFile, Action::Clear, "Permission denied", std::nullopt},
    {"NoFreeEntryStartUp", Setup::NoFreeEntry, Action::Ensure, "Too many files", std::nullopt},
    {"NoFreeEntryClear", Setup::NoFreeEntry, Action::Clear, "Too many files", std::nullopt},
    {"NoFreeEntrySave", Setup::NoFreeEntry, Action::Save, "Too many files", std::nullopt},
    {"FullMediumSave", Setup::FullMedium, Action::Save, "Disk full", kFullPage},
    {"FullMediumPartWaySave", Setup::FullMediumPartWay, Action::Save, "Disk full", kAlmostFullPage},
    {"FullAtFlushSave", Setup::FullAtFlush, Action::Save, "Disk full", kBlocksToTheMark},
    {"FileSizeLimitSave", Setup::FileSizeLimit, Action::Save, "Disk full", kOld},
    {"TooManyOpenFilesStartUp", Setup::TooManyOpenFiles, Action::Ensure, kAccess, kOld},
    {"TooManyOpenFilesList", Setup::TooManyOpenFiles, Action::Show, "File not found", kOld},
    {"TooManyOpenFilesClear", Setup::TooManyOpenFiles, Action::Clear, "Too many files", kOld},
    {"TooManyOpenFilesSave", Setup::TooManyOpenFiles, Action::Save, kAccess, kOld},
};

bool AsNobody(Setup setup) {
  return setup == Setup::ReadOnlyFile || setup == Setup::WriteOnlyFile || setup == Setup::NoCreateRights;
}

// A small tmpfs over `folder`, taken away when the test ends.
struct Mount {
  std::string folder;
  bool mounted = false;
  Mount(const std::string& at, const char* options) : folder(at) {
    mounted = mount("tmpfs", folder.c_str(), "tmpfs", 0, options) == 0;
  }
  void ReadOnly() { mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr); }
  ~Mount() {
    if (mounted) umount2(folder.c_str(), MNT_DETACH);
  }
};

// An ext2 file system on a loop device over a sparse image on a small tmpfs, mounted at `folder`.
// Once the tmpfs is filled, blocks the file system already wrote are rewritten in place, while a new
// block fails only when the cache is flushed: the write succeeds and the flush reports a full disk.
struct LoopMedium {
  std::string folder, backing, device;
  bool mounted = false;
  explicit LoopMedium(const std::string& at) : folder(at), backing(at + "-backing") {
    mkdir(backing.c_str(), 0755);
    if (mount("tmpfs", backing.c_str(), "tmpfs", 0, "size=1m") != 0) return;
    std::string image = backing + "/image";
    std::string make = "truncate -s 1M " + image + " && mkfs.ext2 -q -F -b 4096 " + image + " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) return;
    FILE* attach = popen(("losetup -f --show " + image + " 2>/dev/null").c_str(), "r");
    char name[64] = {};
    if (!attach || !fgets(name, sizeof name, attach)) return;
    pclose(attach);
    device = std::string(name, strcspn(name, "\n"));
    mounted = mount(device.c_str(), folder.c_str(), "ext2", 0, nullptr) == 0;
  }
  // Writes the image's blocks out, then takes every free byte of the tmpfs.
  void FillBacking() {
    sync();
    std::ofstream filler(backing + "/filler", std::ios::binary);
    std::string chunk(4096, 'f');
    while (filler.write(chunk.data(), chunk.size()) && filler.flush()) {
    }
  }
  ~LoopMedium() {
    if (mounted) umount2(folder.c_str(), MNT_DETACH);
    if (!device.empty() && std::system(("losetup -d " + device).c_str()) != 0)
      std::fprintf(stderr, "losetup -d %s failed: the loop device is left\n", device.c_str());
    umount2(backing.c_str(), MNT_DETACH);
    rmdir(backing.c_str());
  }
};

// Puts a resource limit in place for one action and back afterwards.
struct Limit {
  int resource;
  rlimit saved{};
  Limit(int which, rlim_t soft) : resource(which) {
    getrlimit(resource, &saved);
    rlimit lowered = saved;
    lowered.rlim_cur = soft;
    setrlimit(resource, &lowered);
  }
  ~Limit() { setrlimit(resource, &saved); }
};

// The lowest descriptor number not in use: an RLIMIT_NOFILE there refuses the next open.
rlim_t NextDescriptor() {
  int fd = dup(0);
  close(fd);
  return static_cast<rlim_t>(fd);
}

std::string Outcome(const Replay& r) { return r.outcome.kind == RunOutcome::Failure ? r.outcome.message : ""; }

// Runs the action in a child process that has become nobody; its outcome comes back through a pipe.
std::string ActAsNobody(const std::string& folder, Action action) {
  int channel[2];
  if (pipe(channel) != 0) return "pipe failed";
  pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    std::string message = "could not become nobody";
    if (setgroups(0, nullptr) == 0 && setresgid(65534, 65534, 65534) == 0 && setresuid(65534, 65534, 65534) == 0)
      message = Outcome(RunWithKeys("A n n Enter", folder, [action] { Act(action); }));
    (void)!write(channel[1], message.data(), message.size());
    _exit(0);
  }
  close(channel[1]);
  std::string message;
  char part[256];
  for (ssize_t got; (got = read(channel[0], part, sizeof part)) > 0;)
    message.append(part, static_cast<std::size_t>(got));
  close(channel[0]);
  waitpid(child, nullptr, 0);
  return message;
}

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class FaultFixture : public testing::TestWithParam<FaultCase> {};

// The score file's place as a case sets it up: its folder, and the medium mounted there if any.
struct Place {
  std::string folder;
  std::string file;
  std::optional<Mount> medium;
  std::optional<LoopMedium> loop;
};

// Sets up the case's fault in `root`; skips (GTEST_SKIP) where the machine cannot give it.
void SetUpFault(Setup setup, const std::string& root, Place& place) {
  place.folder = root;
  place.file = root + "/scores.dat";
  const std::string& file = place.file;
  auto mountHere = [&](const char* options) {
    place.medium.emplace(place.folder, options);
    if (!place.medium->mounted) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
  };
  switch (setup) {
    case Setup::MissingFolder:
      place.folder = root + "/missing";
      place.file = place.folder + "/scores.dat";
      break;
    case Setup::MissingFile: break;
    case Setup::ReadOnlyFile:
      WriteBytes(file, kOld);
      chmod(file.c_str(), 0444);
      break;
    case Setup::WriteOnlyFile:
      WriteBytes(file, kOld);
      chmod(file.c_str(), 0222);
      break;
    case Setup::NoCreateRights: break;
    case Setup::FolderInPlace: mkdir(file.c_str(), 0755); break;
    case Setup::ReadOnlyMedium:
      mountHere("size=64k");
      WriteBytes(file, kOld);
      place.medium->ReadOnly();
      break;
    case Setup::ReadOnlyMediumNoFile:
      mountHere("size=64k");
      place.medium->ReadOnly();
      break;
    case Setup::NoFreeEntry: mountHere("size=64k,nr_inodes=1"); break;
    case Setup::FullMedium:
    case Setup::FullMediumPartWay:
      mountHere("size=8k");
      WriteBytes(file, setup == Setup::FullMedium ? kFullPage : kAlmostFullPage);
      WriteBytes(place.folder + "/filler", std::string(4096, 'f'));  // the other page
      break;
    case Setup::FullAtFlush:
      place.loop.emplace(place.folder);
      if (!place.loop->mounted) GTEST_SKIP() << "a loop device with ext2 is not available here";
      WriteBytes(file, kBlocksToTheMark);
      place.loop->FillBacking();
      break;
    case Setup::FileSizeLimit:
    case Setup::TooManyOpenFiles: WriteBytes(file, kOld); break;
  }
}

// Runs the case's action against the fault; the message the run ended with.
std::string ActAgainst(const FaultCase& c, const std::string& folder) {
  if (AsNobody(c.setup)) return ActAsNobody(folder, c.action);
  if (c.setup == Setup::FileSizeLimit) {
    std::signal(SIGXFSZ, SIG_IGN);
    Replay r = RunWithKeys("A n n Enter", folder, [&] {
      Limit limit(RLIMIT_FSIZE, kOld.size() + 4);
      Act(c.action);
    });
    std::signal(SIGXFSZ, SIG_DFL);
    return Outcome(r);
  }
  if (c.setup == Setup::TooManyOpenFiles) {
    return Outcome(RunWithKeys("A n n Enter", folder, [&] {
      Limit limit(RLIMIT_NOFILE, NextDescriptor());
      Act(c.action);
    }));
  }
  return Outcome(RunWithKeys("A n n Enter", folder, [&] { Act(c.action); }));
}

TEST_P(FaultFixture, EndsWithTheMessageAndKeepsTheFile) {
  const FaultCase& c = GetParam();
  std::string root = MakeTempFolder();
  chmod(root.c_str(), 0755);
  Place place;
  SetUpFault(c.setup, root, place);
  if (testing::Test::IsSkipped()) return;
  if (AsNobody(c.setup))
    if (std::string why = WhyNotAsNobody(root); !why.empty()) GTEST_SKIP() << why;

  std::string message = ActAgainst(c, place.folder);
  EXPECT_EQ(message, c.message);
  const std::string& file = place.file;
  if (c.setup == Setup::FolderInPlace) {
    EXPECT_TRUE(std::filesystem::is_directory(file));
  } else if (c.fileAfter) {
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(Hex(ReadBytes(file)), Hex(*c.fileAfter));
  } else {
    EXPECT_FALSE(std::filesystem::exists(file));
  }
}

INSTANTIATE_TEST_SUITE_P(Scores, FaultFixture, testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The whole runner, started as nobody: a read-only file stops it before the title.
TEST(ScoreFileFailure, RunnerStopsAtStartUpOnAReadOnlyFile) {
  std::string folder = MakeTempFolder();
  if (std::string why = WhyNotAsNobody(folder); !why.empty()) GTEST_SKIP() << why;
  chmod(folder.c_str(), 0755);
  WriteBytes(folder + "/scores.dat", kOld);
  chmod((folder + "/scores.dat").c_str(), 0444);
  std::string command = "setpriv --reuid=nobody --regid=nogroup --clear-groups " VANTORISK_REPLAY " --data-dir " +
                        folder + " --transcript x 2>&1";
  FILE* runner = popen(command.c_str(), "r");
  ASSERT_NE(runner, nullptr);
  std::string output;
  char part[4096];
  for (std::size_t got; (got = fread(part, 1, sizeof part, runner)) > 0;) output.append(part, got);
  pclose(runner);
  EXPECT_NE(output.find("Path/File access error in module VANTORIS at address "), std::string::npos) << output;
  EXPECT_NE(output.find("ended: failure: Path/File access error\n"), std::string::npos) << output;
  EXPECT_EQ(output.find("VANTORISK II"), std::string::npos) << "no title after a failed start-up";
  EXPECT_EQ(ReadBytes(folder + "/scores.dat"), kOld);
}

// /dev/full in the file's place: a device is not a score file, and saving is refused before the prompt.
TEST(ScoreFileFailure, WritesToAFullDevice) {
  std::string folder = MakeTempFolder();
  ASSERT_EQ(symlink("/dev/full", (folder + "/scores.dat").c_str()), 0);
  Replay r = RunWithKeys("A n n Enter", folder, [] { Act(Action::Save); });
  EXPECT_EQ(Outcome(r), kAccess);
  EXPECT_FALSE(r.Shows("text 1,1: What is your name?")) << "the name was asked for before the score file was opened";
}

}  // namespace
