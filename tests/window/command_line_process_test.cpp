// The built game and runner as processes: what their flags print and the status they exit with,
// all without a display, so a flag that opened a window by mistake shows up as the window's message.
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
  const char* arguments;  // quoted for the shell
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
  {"GameVersion", VANTORISK_GAME, "--version", 0, "vantorisk " VANTORISK_VERSION "\n", ""},
  {"GameHelp", VANTORISK_GAME, "--help", 0, "usage: vantorisk", ""},
  {"GameUnknownFlag", VANTORISK_GAME, "--bogus", 2, "", "unknown flag '--bogus'"},
  {"GameBadScale", VANTORISK_GAME, "--scale 0", 2, "", "not '0'"},
  {"GamePositional", VANTORISK_GAME, "play", 2, "", "unexpected argument 'play'"},
  // Good flags start the game, which then finds no display: its own message, status 0.
  {"GameGoodFlagsRun", VANTORISK_GAME, "--mute --window --scale 2 --data-dir .", 0, "", "cannot open the window"},
  {"RunnerVersion", VANTORISK_REPLAY, "--version", 0, "vantorisk-replay " VANTORISK_VERSION "\n", ""},
};
// clang-format on

class ProcessTest : public testing::TestWithParam<ProcessCase> {};

TEST_P(ProcessTest, PrintsAndExitsAsAsked) {
  const ProcessCase& c = GetParam();
  std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / ("vantorisk-cli-" + std::string(c.name));
  std::filesystem::create_directories(folder);
  std::string command = "cd '" + folder.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy '" +
                        c.program + "' " + c.arguments + " >out.txt 2>err.txt </dev/null";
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

INSTANTIATE_TEST_SUITE_P(CommandLine, ProcessTest, testing::ValuesIn(kProcessCases),
                         [](const testing::TestParamInfo<ProcessCase>& info) { return std::string(info.param.name); });

}  // namespace
