// The settings file: which texts read as which settings, which are refused naming their line, and a
// replacement that leaves the old file or the new one whole.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/backend_kit/settings_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "device/file_system.h"
#include "tests/support/other_user.h"
#include "tests/support/replay.h"

namespace {

// Checks the settings code from text up to whole files. A table of texts goes through
// ParseSettings, and FormatSettings turns the results back into text so that two settings can be
// compared as strings. The file tests then write, read and clean up in a temporary folder, and
// several of them list that folder afterwards, so a half-made copy left beside the settings file
// fails the test as surely as wrong contents do. Tests that need a size limit or another user fork
// first, because the test process could not simply take such a change back.
struct SettingsCase {
  const char* name;
  const char* text;
  bool read;
  const char* error;        // the refusal contains this (when not read)
  StoredSettings settings;  // what is read (when read)
};

// Sets both has-flags along with the numbers, because a size or a position is stored as an
// optional pair. Fullscreen, scaling and mute keep their defaults.
StoredSettings Window(int width, int height, int x, int y) {
  StoredSettings s;
  s.hasSize = s.hasPosition = true;
  s.width = width;
  s.height = height;
  s.x = x;
  s.y = y;
  return s;
}

// Chooses between Smooth and Sharp only; a case that needs Integer uses Scaled.
StoredSettings Flags(bool fullscreen, bool smooth, bool mute) {
  StoredSettings s;
  s.fullscreen = fullscreen;
  s.scaling = smooth ? StoredScaling::Smooth : StoredScaling::Sharp;
  s.mute = mute;
  return s;
}

StoredSettings Scaled(StoredScaling scaling) {
  StoredSettings s;
  s.scaling = scaling;
  return s;
}

// A size without a position is valid, since each pair stands on its own. The table uses 64 by
// 16384 here, the two ends of the accepted range.
StoredSettings SizeOnly(int width, int height) {
  StoredSettings s;
  s.hasSize = true;
  s.width = width;
  s.height = height;
  return s;
}

// clang-format off
const SettingsCase kSettingsCases[] = {
  {"Empty", "", true, "", StoredSettings{}},
  {"Window", "window_width = 900\nwindow_height = 700\nwindow_x = 120\nwindow_y = -40\n", true, "",
   Window(900, 700, 120, -40)},
  {"FlagsSpacedAndCrLf", "  fullscreen=yes\r\n\tscaling =  smooth \r\nmute= yes", true, "", Flags(true, true, true)},
  {"CommentsAndBlankLines", "# a note\n; another\n\n   \nscaling = sharp\nmute = no\n", true, "", Flags(false, false, false)},
  {"WholeMultiplesOnly", "scaling = integer\n", true, "", Scaled(StoredScaling::Integer)},
  {"LaterKeyWins", "mute = yes\nmute = no\nfullscreen = no\nfullscreen = yes\n", true, "", Flags(true, false, false)},
  {"UnknownKeySkipped", "colour = green\nwindow_width = 64\nwindow_height = 16384\n", true, "", SizeOnly(64, 16384)},
  {"NoEquals", "mute = no\nmute\n", false, "line 2: 'mute' is not key = value", {}},
  {"NoKey", "\n= yes\n", false, "line 2: '= yes' has no key", {}},
  {"SectionHeader", "[window]\n", false, "line 1: '[window]' is not key = value", {}},
  {"WidthNotANumber", "window_width = big\nwindow_height = 700\n", false, "line 1: window_width needs a whole number from 64 to 16384, not 'big'", {}},
  {"WidthTooSmall", "window_width = 63\nwindow_height = 700\n", false, "line 1: window_width needs a whole number from 64 to 16384, not '63'", {}},
  {"HeightTooLarge", "window_width = 640\nwindow_height = 16385\n", false, "line 2: window_height needs a whole number from 64 to 16384, not '16385'", {}},
  {"WidthFraction", "window_width = 640.5\nwindow_height = 480\n", false, "not '640.5'", {}},
  {"WidthEmpty", "window_width =\nwindow_height = 480\n", false, "not ''", {}},
  {"PositionTooFar", "window_x = 32768\nwindow_y = 0\n", false, "line 1: window_x needs a whole number from -32767 to 32767, not '32768'", {}},
  {"PositionPlusSign", "window_x = +5\nwindow_y = 0\n", false, "not '+5'", {}},
  {"NotYesOrNo", "fullscreen = true\n", false, "line 1: fullscreen needs yes or no, not 'true'", {}},
  {"BadScaling", "scaling = blurry\n", false, "line 1: scaling needs sharp, integer or smooth, not 'blurry'", {}},
  {"HalfASize", "window_width = 900\n", false, "window_width and window_height come together", {}},
  {"HalfAPosition", "window_y = 9\n", false, "window_x and window_y come together", {}},
  {"ControlBytesShown", "mute = \x01yes\n", false, "not '\\x01yes'", {}},
};
// clang-format on

class SettingsTextTest : public testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsTextTest, ReadsOrRefusesNamingTheLine) {
  const SettingsCase& c = GetParam();
  StoredSettings settings = Flags(true, true, true);  // left as it was on a refusal
  std::string error;
  bool read = ParseSettings(c.text, settings, error);
  ASSERT_EQ(read, c.read) << "error: " << error;
  if (!read) {
    EXPECT_NE(error.find(c.error), std::string::npos) << "the refusal lacks \"" << c.error << "\": " << error;
    EXPECT_EQ(FormatSettings(settings), FormatSettings(Flags(true, true, true)))
        << "a refused text changed the settings";
    return;
  }
  EXPECT_EQ(FormatSettings(settings), FormatSettings(c.settings));
  // Checked directly, so the result does not rest on how FormatSettings shows a size or position
  // that is not set.
  EXPECT_EQ(settings.hasSize, c.settings.hasSize);
  EXPECT_EQ(settings.hasPosition, c.settings.hasPosition);
}

// The case's name becomes part of the test's name, so each must be unique and made only of
// letters, digits and underscores, or GoogleTest rejects the suite.
INSTANTIATE_TEST_SUITE_P(Settings, SettingsTextTest, testing::ValuesIn(kSettingsCases),
                         [](const testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

// Goes from settings to text to settings to text, and the two texts must match. The window at x =
// -3 takes a negative number through both directions.
TEST(SettingsText, WrittenSettingsReadBack) {
  for (const StoredSettings& written :
       {StoredSettings{}, Window(900, 700, -3, 2000), Flags(true, true, false), Flags(false, false, true),
        SizeOnly(640, 480), Scaled(StoredScaling::Integer)}) {
    std::string text = FormatSettings(written), error;
    StoredSettings back;
    ASSERT_TRUE(ParseSettings(text, back, error)) << error << "\n" << text;
    EXPECT_EQ(FormatSettings(back), text);
  }
}

// Binary mode keeps line ends as they are, so comparisons are byte for byte. A file that cannot be
// opened gives an empty string, which fails against any expected text that is not empty.
std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The folder holds exactly these names.
void ExpectFolderHolds(const std::string& folder, std::vector<std::string> names) {
  std::vector<std::string> found;
  // Lists one level only, and counts subfolders and links by their own names, dangling links
  // included.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) found.push_back(entry.path().filename());
  // A directory is listed in no particular order, so both lists are sorted before they are
  // compared.
  std::sort(found.begin(), found.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(found, names) << "in " << folder;
}

TEST(SettingsFile, WrittenInAFolderItMakesAndReadBack) {
  TempFolder temp;
  std::string path = temp.path + "/config/vantorisk/settings.ini", error;
  StoredSettings settings;
  // Neither the file nor its folders exist yet, and that must be told apart from a file that is
  // there but refused.
  EXPECT_EQ(ReadSettingsFile(path, settings, error), SettingsRead::Missing);
  ASSERT_TRUE(WriteSettingsFile(path, Window(900, 700, 10, 20), error)) << error;
  // Writes over an existing file. The read below must give these flags alone, with nothing kept
  // from the 900 by 700 window.
  ASSERT_TRUE(WriteSettingsFile(path, Flags(true, false, true), error)) << error;
  ASSERT_EQ(ReadSettingsFile(path, settings, error), SettingsRead::Read) << error;
  EXPECT_EQ(FormatSettings(settings), FormatSettings(Flags(true, false, true)));
  ExpectFolderHolds(temp.path + "/config/vantorisk", {"settings.ini"});
}

TEST(SettingsFile, MalformedOrUnreadableFileRefusedAndKept) {
  TempFolder temp;
  std::string path = temp.path + "/settings.ini", error;
  { std::ofstream(path) << "mute = no\nwindow_width = huge\n"; }
  StoredSettings settings;
  EXPECT_EQ(ReadSettingsFile(path, settings, error), SettingsRead::Refused);
  EXPECT_NE(error.find("line 2: window_width"), std::string::npos) << error;
  // Reading must not repair or replace a file it refuses, so the player's text is still there to
  // correct.
  EXPECT_EQ(ReadAll(path), "mute = no\nwindow_width = huge\n");
  std::string folder = temp.path + "/folder.ini";
  // Something is there but it is not a file, so the answer must be Refused with a reason, not
  // Missing.
  std::filesystem::create_directory(folder);
  EXPECT_EQ(ReadSettingsFile(folder, settings, error), SettingsRead::Refused);
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

// A replacement that cannot be made leaves the old file as it was and nothing beside it.
TEST(SettingsFile, FailedReplacementLeavesTheOldFileWhole) {
  TempFolder temp;
  std::string path = temp.path + "/settings.ini", error;
  ASSERT_TRUE(WriteSettingsFile(path, Flags(false, true, false), error)) << error;
  std::string before = ReadAll(path);
  // A folder in the place of the file: the rename over it fails after the new text was written beside it.
  std::string blocked = temp.path + "/blocked.ini";
  // The folder inside keeps the blocking folder from being empty, so it cannot be removed by a
  // plain rmdir either.
  std::filesystem::create_directories(blocked + "/inside");
  EXPECT_FALSE(WriteSettingsFile(blocked, Flags(true, true, true), error));
  EXPECT_FALSE(error.empty());
  ExpectFolderHolds(temp.path, {"blocked.ini", "settings.ini"});
  EXPECT_EQ(ReadAll(path), before);
}

// A write cut short (here by a file-size limit, as a full disk would) leaves the old file whole and
// nothing beside it: the new text goes to a file of its own first.
TEST(SettingsFile, WriteCutShortLeavesTheOldFileWhole) {
  TempFolder temp;
  std::string path = temp.path + "/settings.ini", error;
  ASSERT_TRUE(WriteSettingsFile(path, Window(900, 700, 10, 20), error)) << error;
  std::string before = ReadAll(path);
  // The hard limit set below cannot be raised again without privilege, so it is confined to a
  // child process.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal kills the process. Ignored, it lets the write fail with EFBIG, so
    // WriteSettingsFile gets to handle the error.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{40, 40};  // less than any settings text
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string childError;
    // _exit skips the exit handlers and buffered output copied from the parent. Code 3 means the
    // write was reported as failed, 0 that it was reported as done.
    _exit(WriteSettingsFile(path, Flags(true, true, true), childError) ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3) << "a write over the size limit was reported as done";
  EXPECT_EQ(ReadAll(path), before) << "the old settings were cut or changed by a failed write";
  ExpectFolderHolds(temp.path, {"settings.ini"});
}

// A linked settings file is written where the link points, the link kept; a read-only one is left as it is.
TEST(SettingsFile, LinkedFileWrittenThroughAndLinkKept) {
  TempFolder temp;
  std::string path = temp.path + "/settings.ini", real = temp.path + "/dotfiles/settings.ini", error;
  std::filesystem::create_directories(temp.path + "/dotfiles");
  // The target is relative to the link's own folder, not to the working directory. It does not
  // exist yet, so the first write below goes through a dangling link and the second through one
  // that leads to a file.
  std::filesystem::create_symlink("dotfiles/settings.ini", path);
  ASSERT_TRUE(WriteSettingsFile(path, Window(900, 700, 10, 20), error)) << error;
  ASSERT_TRUE(WriteSettingsFile(path, Flags(true, false, true), error)) << error;
  EXPECT_TRUE(std::filesystem::is_symlink(path)) << "the link became a file of its own";
  EXPECT_EQ(ReadAll(real), FormatSettings(Flags(true, false, true)));
  ExpectFolderHolds(temp.path + "/dotfiles", {"settings.ini"});
}

// As nobody, so that the file's mode is the kernel's rule for this user as well as the game's.
TEST(SettingsFile, ReadOnlyFileLeftAloneWithItsReason) {
  TempFolder temp;
  if (std::string why = WhyNotAsNobody(temp.path); !why.empty()) GTEST_SKIP() << why;
  std::string folder = temp.path + "/vantorisk", path = folder + "/settings.ini";
  std::filesystem::create_directories(folder);
  // The other user must be able to pass through the temporary folder to reach the file.
  ASSERT_EQ(chmod(temp.path.c_str(), 0755), 0);
  { std::ofstream(path) << "mute = yes\n"; }
  // The user owns the folder, so the kernel would let it rename a new file over the read-only one.
  // The refusal therefore has to come from WriteSettingsFile's own look at the file's mode.
  ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  // The child's error text lives in its own copy of memory, so it comes back through a pipe.
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(channel[0]);
    // The group goes first: once the user is changed, the process no longer has the right to
    // change its group. Code 4 keeps a failure here apart from a refused write.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(4);
    std::string childError;
    bool written = WriteSettingsFile(path, Flags(true, true, true), childError);
    (void)!write(channel[1], childError.data(), childError.size());
    _exit(written ? 0 : 3);
  }
  // With this end left open the read loop would never see the end of the data and would hang.
  close(channel[1]);
  std::string error;
  char part[256];
  for (ssize_t got; (got = read(channel[0], part, sizeof part)) > 0;) error.append(part, got);
  close(channel[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3) << "a read-only settings file was replaced";
  EXPECT_EQ(error, "it is read-only, so it is left as it is");
  EXPECT_EQ(ReadAll(path), "mute = yes\n");
  ExpectFolderHolds(folder, {"settings.ini"});
}

// The file beside is made anew: a name taken already, by a file or a planted link, is never written through.
TEST(SettingsFile, CopyBesideNeverOpensWhatIsThere) {
  TempFolder temp;
  std::string victim = temp.path + "/victim", link = temp.path + "/settings.ini.new-1", file = temp.path + "/taken";
  { std::ofstream(victim) << "keep"; }
  { std::ofstream(file) << "keep"; }
  std::filesystem::create_symlink(victim, link);
  // A plain create would follow this link and make "missing"; the last check of the test looks for
  // that.
  std::filesystem::create_symlink(temp.path + "/missing", temp.path + "/dangling");
  for (const std::string& name : {link, file, temp.path + "/dangling"}) {
    SCOPED_TRACE(name);
    HostFile opened = kNoHostFile;
    EXPECT_NE(HostCreateNewFile(name, opened), HostError::None);
    EXPECT_EQ(opened, kNoHostFile);
  }
  EXPECT_EQ(ReadAll(victim), "keep");
  EXPECT_EQ(ReadAll(file), "keep");
  EXPECT_FALSE(std::filesystem::exists(temp.path + "/missing")) << "created through a dangling link";
}

// Copies left by a game killed before its rename go at the next start once stale; a young one may be
// another game's write under way, and other names are not the game's.
TEST(SettingsFile, StaleCopiesRemovedAtTheStart) {
  TempFolder temp;
  std::string path = temp.path + "/settings.ini";
  auto now = std::filesystem::file_time_type::clock::now();
  // All six start two hours old, and some are changed below. "new-young" keeps that age and must
  // still survive, so it is its ending, not a number, that spares it.
  for (const char* name : {"settings.ini", "settings.ini.new-1", "settings.ini.new-2", "settings.ini.new-young",
                           "settings.ini.new-3", "other.ini.new-4"}) {
    std::ofstream(temp.path + "/" + name) << "x";
    std::filesystem::last_write_time(temp.path + "/" + name, now - std::chrono::hours(2));
  }
  std::filesystem::last_write_time(temp.path + "/settings.ini.new-3", now);
  // This link was made just now and leads nowhere, yet it is expected to go, unlike the equally
  // fresh "new-3".
  std::filesystem::create_symlink("/nonexistent", temp.path + "/settings.ini.new-5");
  // Just past the limit, so this copy must go too.
  std::filesystem::last_write_time(temp.path + "/settings.ini.new-2",
                                   now - kStaleSettingsCopy - std::chrono::seconds(5));
  RemoveStaleSettingsCopies(path);
  ExpectFolderHolds(temp.path, {"other.ini.new-4", "settings.ini", "settings.ini.new-3", "settings.ini.new-young"});
  EXPECT_EQ(ReadAll(path), "x");
}

// A relative XDG folder is ignored, as the XDG rules say: the home folder's is used.
TEST(SettingsFile, RelativeXdgFolderIgnored) {
  // The environment belongs to the whole process, so the old values are kept and put back for
  // later tests. The checks are EXPECT, not ASSERT, so that a failure still reaches the restoring.
  std::string config = HostEnvironment("XDG_CONFIG_HOME"), data = HostEnvironment("XDG_DATA_HOME");
  std::string home = HostEnvironment("HOME");
  setenv("HOME", "/home/player", 1);
  setenv("XDG_CONFIG_HOME", "relative/config", 1);
  setenv("XDG_DATA_HOME", "relative/data", 1);
  EXPECT_EQ(DefaultSettingsPath(), "/home/player/.config/vantorisk/settings.ini");
  EXPECT_EQ(HostDataHome(), "/home/player/.local/share");
  setenv("XDG_CONFIG_HOME", "/abs/config", 1);
  setenv("XDG_DATA_HOME", "/abs/data", 1);
  EXPECT_EQ(DefaultSettingsPath(), "/abs/config/vantorisk/settings.ini");
  EXPECT_EQ(HostDataHome(), "/abs/data");
  // An empty value is taken as not set, so a variable that was set but empty ends up unset.
  auto restore = [](const char* name, const std::string& value) {
    if (value.empty())
      unsetenv(name);
    else
      setenv(name, value.c_str(), 1);
  };
  restore("XDG_CONFIG_HOME", config);
  restore("XDG_DATA_HOME", data);
  restore("HOME", home);
}

}  // namespace
