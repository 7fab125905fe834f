// The game's command line: which argument lists run the game with which options, and which exit at once.
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct LineCase {
  const char* name;
  std::vector<std::string> arguments;
  bool run;
  int exitStatus;
  const char* out;      // stdout must contain this ("" : stdout is empty)
  const char* err;      // stderr must contain this ("" : stderr is empty)
  GameOptions options;  // checked when the game runs
};

GameOptions With(GameOptions::Display display, int scale, std::string folder, bool mute) {
  GameOptions options;
  options.display = display, options.scale = scale, options.dataFolder = std::move(folder), options.mute = mute;
  return options;
}

GameOptions Journal(std::string record, std::string play) {
  GameOptions options;
  options.recordFile = std::move(record), options.playFile = std::move(play);
  return options;
}

const GameOptions kPlain;

GameOptions Scaled(GameOptions::Scaling scaling) {
  GameOptions options;
  options.scaling = scaling;
  return options;
}

// clang-format off
const LineCase kLineCases[] = {
  {"NoArguments", {}, true, 0, "", "", kPlain},
  {"Fullscreen", {"--fullscreen"}, true, 0, "", "", With(GameOptions::Fullscreen, 0, "", false)},
  {"LaterDisplayFlagWins", {"--fullscreen", "--window"}, true, 0, "", "", With(GameOptions::Windowed, 0, "", false)},
  {"ScaleAndFolder", {"--scale", "3", "--data-dir", "/tmp/d"}, true, 0, "", "",
   With(GameOptions::DefaultDisplay, 3, "/tmp/d", false)},
  {"AttachedValues", {"--scale=2", "--data-dir=x y", "--mute"}, true, 0, "", "",
   With(GameOptions::DefaultDisplay, 2, "x y", true)},
  {"ScaleLimits", {"--scale", "1", "--scale", "16"}, true, 0, "", "", With(GameOptions::DefaultDisplay, 16, "", false)},
  {"Smooth", {"--smooth"}, true, 0, "", "", Scaled(GameOptions::Smooth)},
  {"Integer", {"--integer"}, true, 0, "", "", Scaled(GameOptions::Integer)},
  {"LaterScalingFlagWins", {"--integer", "--smooth"}, true, 0, "", "", Scaled(GameOptions::Smooth)},
  {"LaterScalingFlagWinsBack", {"--smooth", "--integer"}, true, 0, "", "", Scaled(GameOptions::Integer)},
  {"Help", {"--help"}, false, 0, "--scale N", "", kPlain},
  {"HelpNamesTheKeys", {"-h"}, false, 0, "Alt+Enter", "", kPlain},
  {"Version", {"--version"}, false, 0, "vantorisk " VANTORISK_VERSION "\n", "", kPlain},
  {"VersionAfterFlags", {"--mute", "--version"}, false, 0, "vantorisk ", "", kPlain},
  {"UnknownFlag", {"--bogus"}, false, 2, "", "unknown flag '--bogus'", kPlain},
  {"UnknownShortFlag", {"-x"}, false, 2, "", "unknown flag '-x'", kPlain},
  {"BadFlagBeatsHelp", {"--help", "--bogus"}, false, 2, "", "'--bogus'", kPlain},
  {"Positional", {"scores.dat"}, false, 2, "", "unexpected argument 'scores.dat'", kPlain},
  {"ScaleZero", {"--scale", "0"}, false, 2, "", "not '0'", kPlain},
  {"ScaleTooLarge", {"--scale", "17"}, false, 2, "", "not '17'", kPlain},
  {"ScaleNegative", {"--scale=-2"}, false, 2, "", "not '-2'", kPlain},
  {"ScaleFraction", {"--scale", "2.5"}, false, 2, "", "not '2.5'", kPlain},
  {"ScaleWord", {"--scale", "two"}, false, 2, "", "not 'two'", kPlain},
  {"ScaleTrailing", {"--scale", "2x"}, false, 2, "", "not '2x'", kPlain},
  {"ScaleMissing", {"--scale"}, false, 2, "", "--scale needs a value", kPlain},
  {"FolderMissing", {"--mute", "--data-dir"}, false, 2, "", "--data-dir needs a value", kPlain},
  {"FolderEmpty", {"--data-dir="}, false, 2, "", "--data-dir needs a folder", kPlain},
  {"ValueOnAPlainFlag", {"--mute=yes"}, false, 2, "", "--mute takes no value", kPlain},
  {"ValueOnHelp", {"--help=all"}, false, 2, "", "--help takes no value", kPlain},
  {"RecordAndPlay", {"--record", "new.keys", "--play=old.keys"}, true, 0, "", "", Journal("new.keys", "old.keys")},
  {"RecordMissing", {"--record"}, false, 2, "", "--record needs a value", kPlain},
  {"PlayEmpty", {"--play="}, false, 2, "", "--play needs a file name", kPlain},
};
// clang-format on

class CommandLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(CommandLineTest, RunsOrExitsAsAsked) {
  const LineCase& c = GetParam();
  GameCommandLine line = ParseGameCommandLine(c.arguments);
  EXPECT_EQ(line.run, c.run);
  EXPECT_EQ(line.exitStatus, c.exitStatus);
  if (*c.out) {
    EXPECT_NE(line.out.find(c.out), std::string::npos) << "stdout lacks \"" << c.out << "\":\n" << line.out;
  } else {
    EXPECT_EQ(line.out, "");
  }
  if (*c.err) {
    EXPECT_NE(line.err.find(c.err), std::string::npos) << "stderr lacks \"" << c.err << "\":\n" << line.err;
  } else {
    EXPECT_EQ(line.err, "");
  }
  // A refusal always shows the usage, so that the player sees how to ask.
  if (c.exitStatus == 2) {
    EXPECT_NE(line.err.find("usage: vantorisk"), std::string::npos) << line.err;
  }
  if (c.run) {
    EXPECT_EQ(line.options.display, c.options.display);
    EXPECT_EQ(line.options.scale, c.options.scale);
    EXPECT_EQ(line.options.dataFolder, c.options.dataFolder);
    EXPECT_EQ(line.options.mute, c.options.mute);
    EXPECT_EQ(line.options.scaling, c.options.scaling);
    EXPECT_EQ(line.options.recordFile, c.options.recordFile);
    EXPECT_EQ(line.options.playFile, c.options.playFile);
  }
}

INSTANTIATE_TEST_SUITE_P(Shell, CommandLineTest, testing::ValuesIn(kLineCases),
                         [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// Every flag the parser knows is in the help, with its value's name.
TEST(CommandLine, HelpListsEveryFlag) {
  std::string help = GameHelpText();
  for (const char* flag : {"--help", "--version", "--fullscreen", "--window", "--scale N", "--data-dir DIR", "--mute",
                           "--smooth", "--integer", "--record FILE", "--play FILE"})
    EXPECT_NE(help.find(flag), std::string::npos) << flag << " is missing from the help:\n" << help;
}

}  // namespace
