// Where the game keeps scores.dat: the environment's choice, or the player's data folder made on first use.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "scores/scores.h"
#include "tests/support/other_user.h"
#include "tests/support/replay.h"

namespace {

struct FolderCase {
  const char* name;
  std::optional<std::string> dataDir, xdgDataHome;  // relative to a fresh HOME; nullopt: unset
  std::string folder;                               // relative to that HOME
  bool made;
};

void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

const FolderCase kFolderCases[] = {
    {"ChosenFolderUsedAsItIs", "chosen", "xdg", "chosen", false},
    // Empty, it would put the file at the root of the file system.
    {"EmptyChosenFolderCountsAsUnset", "", "xdg", "xdg/vantorisk", true},
    {"DataHome", std::nullopt, "xdg", "xdg/vantorisk", true},
    {"EmptyDataHomeCountsAsUnset", std::nullopt, "", ".local/share/vantorisk", true},
    {"HomeFolder", std::nullopt, std::nullopt, ".local/share/vantorisk", true},
};

class FolderFixture : public testing::TestWithParam<FolderCase> {};

void SetOrUnset(const char* variable, const std::optional<std::string>& value, const std::string& home) {
  if (!value)
    unsetenv(variable);
  else
    setenv(variable, value->empty() ? "" : (home + "/" + *value).c_str(), 1);
}

TEST_P(FolderFixture, PicksTheFolder) {
  const FolderCase& c = GetParam();
  std::string home = MakeTempFolder();
  setenv("HOME", home.c_str(), 1);
  SetOrUnset("VANTORISK_DATA_DIR", c.dataDir, home);
  SetOrUnset("XDG_DATA_HOME", c.xdgDataHome, home);
  UseDefaultDataFolder();
  unsetenv("VANTORISK_DATA_DIR");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(DataFolder(), home + "/" + c.folder);
  EXPECT_EQ(ScoreFilePath(), home + "/" + c.folder + "/scores.dat");
  EXPECT_EQ(std::filesystem::is_directory(DataFolder()), c.made);
}

INSTANTIATE_TEST_SUITE_P(Scores, FolderFixture, testing::ValuesIn(kFolderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without HOME the home folder comes from the user database. Run as nobody, whose home does not
// exist, so nothing is made on this machine.
TEST(DataFolder, HomeFromTheUserDatabaseWithoutHome) {
  if (std::string why = WhyNotAsNobody(); !why.empty()) GTEST_SKIP() << why;
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    std::string folder = "could not become nobody";
    if (setgroups(0, nullptr) == 0 && setresgid(65534, 65534, 65534) == 0 && setresuid(65534, 65534, 65534) == 0) {
      unsetenv("HOME");
      unsetenv("VANTORISK_DATA_DIR");
      unsetenv("XDG_DATA_HOME");
      UseDefaultDataFolder();
      folder = DataFolder();
    }
    (void)!write(channel[1], folder.data(), folder.size());
    _exit(0);
  }
  close(channel[1]);
  std::string folder;
  char part[256];
  for (ssize_t got; (got = read(channel[0], part, sizeof part)) > 0;)
    folder.append(part, static_cast<std::size_t>(got));
  close(channel[0]);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(folder, "/nonexistent/.local/share/vantorisk");
}

}  // namespace
