// The built game and runner as processes: what their flags print and the status they exit with,
// all without a display, so a flag that opened a window by mistake shows up as the window's message.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct ProcessCase {
  const char* name;
  const char* program;    // VANTORISK_GAME or VANTORISK_REPLAY
  const char* arguments;  // quoted for the shell; before the program, variables to set (NAME=VALUE ...)
  const char* env;
  int status;
  const char* out;  // stdout starts with this
  const char* err;  // stderr contains this ("" : stderr is empty)
};

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// clang-format off
const ProcessCase kProcessCases[] = {
  {"GameVersion", VANTORISK_GAME, "--version", "", 0, "vantorisk " VANTORISK_VERSION "\n", ""},
  {"GameHelp", VANTORISK_GAME, "--help", "", 0, "usage: vantorisk", ""},
  {"GameUnknownFlag", VANTORISK_GAME, "--bogus", "", 2, "", "unknown flag '--bogus'"},
  {"GameBadScale", VANTORISK_GAME, "--scale 0", "", 2, "", "not '0'"},
  {"GamePositional", VANTORISK_GAME, "play", "", 2, "", "unexpected argument 'play'"},
  // Good flags start the game, which then finds no display: its own message, status 1.
  {"GameGoodFlagsRun", VANTORISK_GAME, "--mute --window --scale 2 --data-dir .", "", 1, "", "cannot open the window"},
  // A data folder that is not there is refused before any window, named as it is (a tab as \x09).
  {"GameMissingDataDir", VANTORISK_GAME, "--data-dir /missing", "", 2, "",
   "vantorisk: the data folder '/missing' given by --data-dir cannot be used: No such file or directory\n"},
  {"GameDataDirIsAFile", VANTORISK_GAME, "--data-dir /dev/null", "", 2, "", "'/dev/null' given by --data-dir cannot be used: not a folder"},
  {"GameMissingDataDirFromTheEnvironment", VANTORISK_GAME, "", "VANTORISK_DATA_DIR=\"$(printf '/missing/\\tx')\"", 2, "",
   "the data folder '/missing/\\x09x' given by VANTORISK_DATA_DIR cannot be used"},
  {"GameBadRecordingLine", VANTORISK_GAME, "--play bad.keys", "", 2, "", "line 2, column 10: unknown key token 'Bogus'"},
  {"GameRecordingOverTheScores", VANTORISK_GAME, "--data-dir . --record ./scores.dat", "", 2, "",
   "cannot write the recording './scores.dat': it is the score file"},
  {"RunnerVersion", VANTORISK_REPLAY, "--version", "", 0, "vantorisk-replay " VANTORISK_VERSION "\n", ""},
};
// clang-format on

class ProcessTest : public testing::TestWithParam<ProcessCase> {};

TEST_P(ProcessTest, PrintsAndExitsAsAsked) {
  const ProcessCase& c = GetParam();
  std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / ("vantorisk-cli-" + std::string(c.name));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "bad.keys") << "# a recording\nat:1+0.5 Bogus\n";
  // The settings file stays in the test's folder unless the case sets it.
  std::string command = "cd '" + folder.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy " +
                        "XDG_CONFIG_HOME=\"$PWD\" " + c.env + " '" + c.program + "' " + c.arguments +
                        " >out.txt 2>err.txt </dev/null";
  int raw = std::system(command.c_str());
  std::string out = ReadAll(folder / "out.txt"), err = ReadAll(folder / "err.txt");
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(WIFEXITED(raw)) << command;
  EXPECT_EQ(WEXITSTATUS(raw), c.status) << "stderr: " << err;
  EXPECT_EQ(out.substr(0, std::string(c.out).size()), c.out) << "stdout: " << out;
  if (!*c.out) {
    EXPECT_EQ(out, "");
  }
  if (*c.err) {
    EXPECT_NE(err.find(c.err), std::string::npos) << "stderr: " << err;
  } else {
    EXPECT_EQ(err, "");
  }
  // A refused command line never gets as far as the window.
  if (c.status == 2) {
    EXPECT_EQ(err.find("cannot open the window"), std::string::npos) << err;
  }
}

// --help ends with the data folder and the settings file it would use, the flags and the environment
// over the defaults; --no-settings says none is used.
TEST(CommandLineProcess, HelpEndsWithTheFilesInUse) {
  std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "vantorisk-cli-help";
  std::filesystem::create_directories(folder);
  auto help = [&](const std::string& line) {
    std::string command = "cd '" + folder.string() + "' && env -u VANTORISK_DATA_DIR " + line + " >out.txt 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadAll(folder / "out.txt");
  };
  const std::string game = std::string("'") + VANTORISK_GAME + "'";
  std::string ends = "\nScores and screenshots: /my/scores\nSettings: /my/config/vantorisk/settings.ini\n";
  std::string text = help("XDG_CONFIG_HOME=/my/config " + game + " --help --data-dir /my/scores");
  EXPECT_EQ(text.substr(text.size() - std::min(text.size(), ends.size())), ends) << text;
  ends = "\nScores and screenshots: /home/p/.local/share/vantorisk\nSettings: /home/p/.config/vantorisk/settings.ini\n";
  text = help("-u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME=/home/p " + game + " --help");
  EXPECT_EQ(text.substr(text.size() - std::min(text.size(), ends.size())), ends) << text;
  ends = "\nScores and screenshots: /env/scores\nSettings: none (not read, not written)\n";
  text = help("VANTORISK_DATA_DIR=/env/scores " + game + " --no-settings --help");
  EXPECT_EQ(text.substr(text.size() - std::min(text.size(), ends.size())), ends) << text;
  std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, ProcessTest, testing::ValuesIn(kProcessCases),
                         [](const testing::TestParamInfo<ProcessCase>& info) { return std::string(info.param.name); });

// What --help, --version or --key-names print must reach its reader: a full device is a failure, said so.
TEST(Process, PrintedFlagsIntoAFullDeviceFail) {
  const std::pair<const char*, const char*> cases[] = {
      {VANTORISK_GAME, "--help"},      {VANTORISK_GAME, "--version"},     {VANTORISK_REPLAY, "--help"},
      {VANTORISK_REPLAY, "--version"}, {VANTORISK_REPLAY, "--key-names"},
  };
  std::filesystem::path err = std::filesystem::path(testing::TempDir()) / "vantorisk-cli-full-err.txt";
  for (auto [program, flag] : cases) {
    SCOPED_TRACE(std::string(program) + " " + flag);
    std::string command = std::string("XDG_CONFIG_HOME=/nonexistent '") + program + "' " + flag + " >/dev/full 2>'" +
                          err.string() + "' </dev/null";
    int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    EXPECT_NE(ReadAll(err).find("cannot write the output: No space left on device"), std::string::npos) << ReadAll(err);
  }
  std::filesystem::remove(err);
}

}  // namespace
